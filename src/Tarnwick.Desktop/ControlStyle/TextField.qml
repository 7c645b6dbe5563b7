import QtQuick
import QtQuick.Controls.Fusion as Fusion
import Tarnwick.Desktop

// Fusion's text box with a border that stands out from the window in both themes.
Fusion.TextField {
    id: control

    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 24
        radius: 2
        color: control.palette.base
        border.color: control.activeFocus ? Theme.focusOutline : Theme.outline
        border.width: control.activeFocus ? 2 : 1
    }
}
