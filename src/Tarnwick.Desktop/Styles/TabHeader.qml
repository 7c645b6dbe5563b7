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
}
