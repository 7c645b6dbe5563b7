import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarnwick.Desktop

// Says that something is under way: a spinner with a text, counted as busy on its window while
// `shown` holds. Once the window has a status bar, the bar shows the text and this note gives up
// its own room for good.
Item {
    id: root

    property string text: ""
    // The view model's busy flag; only this, not the parents' visibility, decides counting.
    property bool shown: false

    visible: shown && !note.hidesBody
    implicitWidth: body.implicitWidth
    implicitHeight: body.implicitHeight

    BusyNoteState {
        id: note
        text: root.text
        shown: root.shown
        window: root.Window.window
    }

    RowLayout {
        id: body
        objectName: "body"
        anchors.fill: parent
        spacing: 10

        ProgressBar {
            indeterminate: true
            Layout.preferredWidth: 90
            Layout.alignment: Qt.AlignVCenter
        }
        MutedLabel {
            objectName: "note"
            text: root.text
            visible: note.noteVisible
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
