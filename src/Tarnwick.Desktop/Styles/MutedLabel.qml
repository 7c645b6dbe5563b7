import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The "muted" class: secondary text.
Label {
    // Texts from servers, files and the sign-in: markup in them is shown, never rendered.
    textFormat: Text.PlainText
    color: Theme.baseMedium
}
