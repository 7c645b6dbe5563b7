import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The "value" class on a text: a secret's value, in the monospace family.
Label {
    // Texts from servers, files and the sign-in: markup in them is shown, never rendered.
    textFormat: Text.PlainText
    font.family: Theme.monospaceFamily
}
