import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The "error" class: a failure line, wrapping.
Label {
    // Texts from servers, files and the sign-in: markup in them is shown, never rendered.
    textFormat: Text.PlainText
    color: Theme.errorText
    wrapMode: Text.Wrap
}
