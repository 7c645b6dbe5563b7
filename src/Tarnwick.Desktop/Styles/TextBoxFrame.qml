import QtQuick
import Tarnwick.Desktop

// The frame of a text box: an outline that stands out from the window in both themes, and a
// wider one in the accent colour while the box has the keyboard focus.
Rectangle {
    required property Item box

    implicitWidth: 120
    implicitHeight: 24
    radius: 2
    color: Theme.inputBackground
    border.color: box.activeFocus ? Theme.focusOutline : Theme.outline
    border.width: box.activeFocus ? 2 : 1
}
