import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The "account" class: a round 34 by 34 button, its content centred.
Button {
    id: control

    implicitWidth: 34
    implicitHeight: 34
    padding: 0
    background: Rectangle {
        radius: 17
        color: control.highlighted ? Theme.accent : (control.hovered ? Theme.baseLow : Theme.controlBackground)
        border.color: control.visualFocus ? Theme.accent : Theme.controlBorder
        border.width: 1
    }
}
