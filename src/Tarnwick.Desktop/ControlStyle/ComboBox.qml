import QtQuick
import QtQuick.Controls.Fusion as Fusion
import QtQuick.Controls.Fusion.impl as FusionImpl
import Tarnwick.Desktop

// Fusion's combo box with an outline that stands out from the window in both themes.
Fusion.ComboBox {
    id: control

    background: FusionImpl.ButtonPanel {
        implicitWidth: 120
        implicitHeight: 24
        control: control
        visible: !control.flat || control.down
        highlighted: control.visualFocus || control.contentItem.activeFocus
        border.color: control.visualFocus ? Theme.focusOutline : Theme.outline
        border.width: control.visualFocus ? 2 : 1
    }

    FocusRingKeeper {
        control: control
    }
}
