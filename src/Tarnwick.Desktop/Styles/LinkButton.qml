import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// A text that opens `target` in the system's handler when clicked.
AbstractButton {
    id: link

    property string target

    padding: 0
    hoverEnabled: true
    Accessible.role: Accessible.Link
    onClicked: Qt.openUrlExternally(target)
    contentItem: Label {
        text: link.text
        color: Theme.link
        font.underline: link.hovered || link.visualFocus
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    FocusRingKeeper {
        control: link
    }
}
