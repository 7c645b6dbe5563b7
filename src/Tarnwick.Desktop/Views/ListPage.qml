import QtQuick
import QtQuick.Layouts
import Tarnwick.Desktop

// A list screen's frame: the screen's own header, the column headings, the list with the busy
// note in its place while a load runs, and the footer with the error first. A screen brings its
// header, its headings, its list and its footer lines; the frame is the same on every list screen.
ColumnLayout {
    id: page

    // Above the headings: the title, the actions and the notes of the screen.
    property alias header: headerArea.data
    // The column headings, in the row that the list's rows line up with.
    property alias columns: columnsRow.data
    // The list: it fills the room the frame leaves and gives way to the busy note.
    default property alias list: listArea.data
    // The screen's own lines under the error: notes, status, summary.
    property alias footer: footerArea.data

    // While it holds the busy note takes the list's place.
    property bool busy: false
    property string busyText: ""
    // Why the last load or action failed; nothing shows while it is empty.
    property string error: ""

    spacing: 0

    ColumnLayout {
        id: headerArea
        // A layout inside a layout fills the height by default; only the list may.
        Layout.fillHeight: false
        Layout.fillWidth: true
        spacing: 0
    }

    RowLayout {
        id: columnsRow
        Layout.fillHeight: false
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.bottomMargin: 6
        spacing: 12
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        BusyNote {
            objectName: "busyNote"
            x: 12
            y: 12
            width: parent.width - 24
            text: page.busyText
            shown: page.busy
        }

        Item {
            id: listArea
            anchors.fill: parent
            visible: !page.busy
        }
    }

    ColumnLayout {
        id: footerArea
        Layout.fillHeight: false
        Layout.fillWidth: true
        Layout.topMargin: 10
        spacing: 6
        // A screen without lines of its own leaves no gap under its list while there is no error.
        visible: page.error !== "" || children.length > 1

        ErrorLabel {
            objectName: "errorText"
            Layout.fillWidth: true
            text: page.error
        }
    }
}
