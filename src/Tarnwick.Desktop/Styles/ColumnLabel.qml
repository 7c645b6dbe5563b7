import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The "column" class: a list's column heading.
Label {
    // Texts from servers, files and the sign-in: markup in them is shown, never rendered.
    textFormat: Text.PlainText
    color: Theme.baseMedium
    font.pixelSize: 12
    font.weight: Font.DemiBold
}
