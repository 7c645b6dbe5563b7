import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// A tab's header, with a focus frame inside it while the keyboard is on it (Fusion draws none
// for tab buttons).
TabButton {
    id: control

    font.pixelSize: 16
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    implicitHeight: Math.max(40, implicitContentHeight)

    // The selected header's mark: the theme's header shades tell the selected tab from its
    // neighbours barely in the dark theme; the accent stands well over 3:1 off both in either.
    Rectangle {
        objectName: "selectionMark"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 3
        color: Theme.accent
        visible: control.checked
    }

    Rectangle {
        objectName: "focusFrame"
        anchors.fill: parent
        anchors.margins: 3
        radius: 2
        color: Theme.transparent
        border.color: Theme.focusOutline
        border.width: 2
        visible: control.visualFocus
    }

    FocusRingKeeper {
        control: control
    }
}
