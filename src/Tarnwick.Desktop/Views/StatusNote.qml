import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// A view model's message: it becomes its window's status message, and shows in place only in a
// window without a status bar.
Label {
    id: root

    visible: note.showsInPlace

    StatusNoteState {
        id: note
        text: root.text
        window: root.Window.window
    }
}
