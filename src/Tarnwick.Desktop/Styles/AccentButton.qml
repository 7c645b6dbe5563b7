import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The "accent" class: a window's main button, filled with the accent colour.
Button {
    highlighted: true
    palette.button: Theme.accent
    palette.buttonText: Theme.accentText
}
