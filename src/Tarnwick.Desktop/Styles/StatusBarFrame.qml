import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The "statusbar" class: the bar at a window's bottom with a line at its top. Its buttons are
// StatusBarButtons.
Pane {
    leftPadding: 12
    topPadding: 3
    rightPadding: 12
    bottomPadding: 3
    implicitHeight: Math.max(28, contentHeight + topPadding + bottomPadding)
    background: Rectangle {
        color: Theme.chromeMediumLow
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 1
            color: Theme.baseLow
        }
    }
}
