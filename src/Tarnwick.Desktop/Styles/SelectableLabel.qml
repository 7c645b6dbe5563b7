import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// A text the user can select and copy; `muted` and `value` give it those classes' looks.
TextEdit {
    property bool muted: false
    property bool value: false

    readOnly: true
    textFormat: TextEdit.PlainText
    selectByMouse: true
    color: muted ? Theme.baseMedium : Theme.foreground
    selectionColor: Theme.accent
    selectedTextColor: Theme.accentText
    font.family: value ? Theme.monospaceFamily : reference.font.family
    font.pixelSize: Theme.fontSize

    // The window's own text font, for the texts that are not values.
    Label {
        id: reference
        visible: false
    }
}
