import QtQuick
import QtQuick.Controls.Fusion as Fusion
import QtQuick.Controls.Fusion.impl as FusionImpl
import Tarnwick.Desktop

// Fusion's switch with a track that stands out from the window in both themes.
Fusion.Switch {
    id: control

    indicator: FusionImpl.SwitchIndicator {
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        control: control
        border.color: control.visualFocus ? Theme.focusOutline : Theme.outline
        border.width: control.visualFocus ? 2 : 1
    }

    FocusRingKeeper {
        control: control
    }
}
