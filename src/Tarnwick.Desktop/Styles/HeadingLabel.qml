import QtQuick
import QtQuick.Controls

// The "heading" class: a window's first line.
Label {
    // Texts from servers, files and the sign-in: markup in them is shown, never rendered.
    textFormat: Text.PlainText
    font.pixelSize: 20
    font.weight: Font.DemiBold
    wrapMode: Text.Wrap
}
