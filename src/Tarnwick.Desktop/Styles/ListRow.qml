import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The "row" class: a list row with a line at its bottom, lit while the pointer is over it.
Pane {
    id: row

    leftPadding: 12
    rightPadding: 12
    topPadding: 6
    bottomPadding: 6
    hoverEnabled: true
    background: Rectangle {
        color: row.hovered ? Theme.chromeMediumLow : Theme.transparent
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.baseLow
        }
    }
}
