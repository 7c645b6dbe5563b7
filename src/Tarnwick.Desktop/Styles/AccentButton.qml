import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The "accent" class: a window's main button, filled with the accent colour.
Button {
    // Disabled, it looks like any disabled button: the accent would say it can be pressed.
    highlighted: enabled
    palette.button: enabled ? Theme.accent : Theme.controlBackground
    palette.buttonText: enabled ? Theme.accentText : Theme.disabledText
}
