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
        // On the accent fill the focus ring takes the text's colour, or it would vanish.
        border.color: control.visualFocus ? (control.highlighted ? Theme.foreground : Theme.focusOutline) : Theme.controlBorder
        border.width: control.visualFocus ? 2 : 1
    }

    // The ring again over the content: a profile photo fills the circle and would hide the
    // background's.
    Rectangle {
        objectName: "focusRing"
        anchors.fill: parent
        z: 1
        radius: 17
        color: Theme.transparent
        border.color: control.highlighted ? Theme.foreground : Theme.focusOutline
        border.width: 2
        visible: control.visualFocus
    }
}
