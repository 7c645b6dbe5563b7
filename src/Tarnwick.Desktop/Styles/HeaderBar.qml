import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The "header" class: a window's top bar with a line at its bottom.
Pane {
    leftPadding: 4
    topPadding: 4
    rightPadding: 12
    bottomPadding: 4
    background: Rectangle {
        color: Theme.chromeMediumLow
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.baseLow
        }
    }
}
