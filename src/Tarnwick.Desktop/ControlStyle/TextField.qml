import QtQuick
import QtQuick.Controls.Fusion as Fusion
import Tarnwick.Desktop

// Fusion's text box with a border that stands out from the window in both themes.
Fusion.TextField {
    id: control

    background: TextBoxFrame {
        box: control
        color: control.palette.base
    }
}
