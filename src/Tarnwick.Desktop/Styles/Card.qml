import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The "card" class: a framed group with rounded corners and inner spacing.
Pane {
    padding: 16
    background: Rectangle {
        color: Theme.transparent
        border.color: Theme.baseLow
        border.width: 1
        radius: 6
    }
}
