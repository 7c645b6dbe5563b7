import QtQuick
import QtQuick.Controls

// A tab's header.
TabButton {
    font.pixelSize: 16
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    implicitHeight: Math.max(40, implicitContentHeight)
}
