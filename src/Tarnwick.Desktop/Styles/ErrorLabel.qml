import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The "error" class: a failure line, wrapping. It shows only while it has a text, so a view binds
// the failure (empty when there is none) and nothing else decides whether an error shows.
Label {
    // Texts from servers, files and the sign-in: markup in them is shown, never rendered.
    textFormat: Text.PlainText
    color: Theme.errorText
    wrapMode: Text.Wrap
    visible: text.length > 0
}
