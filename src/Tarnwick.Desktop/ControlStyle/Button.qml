import QtQuick
import QtQuick.Controls.Fusion as Fusion
import QtQuick.Controls.Fusion.impl as FusionImpl
import Tarnwick.Desktop

// Fusion's button with an outline that stands out from the window in both themes.
Fusion.Button {
    id: control

    background: FusionImpl.ButtonPanel {
        implicitWidth: 80
        implicitHeight: 24
        control: control
        highlighted: control.highlighted
        visible: !control.flat || control.down || control.checked || control.highlighted || control.visualFocus
            || (enabled && control.hovered)
        // On the accent fill the focus ring takes the text's colour, or it would vanish.
        border.color: control.visualFocus ? (control.highlighted ? Theme.foreground : Theme.focusOutline) : Theme.outline
        border.width: control.visualFocus ? 2 : 1
    }

    FocusRingKeeper {
        control: control
    }
}
