import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// A link-looking button that runs a view model's command; enabled as the command allows.
AbstractButton {
    id: link

    property var command: null

    padding: 0
    hoverEnabled: true
    enabled: link.command !== null && link.command.canExecute
    Accessible.role: Accessible.Link
    onClicked: {
        if (link.command !== null)
            link.command.execute();
    }
    contentItem: Label {
        text: link.text
        color: Theme.link
        verticalAlignment: Text.AlignVCenter
        opacity: link.enabled ? 1 : 0.5
        font.underline: link.hovered || link.visualFocus
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    FocusRingKeeper {
        control: link
    }
}
