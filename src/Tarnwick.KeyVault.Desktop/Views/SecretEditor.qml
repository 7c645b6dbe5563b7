import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop
import Tarnwick.KeyVault.Desktop

// The open editor: the box, Save, Cancel and the switch between editing and replacing.
// A column of the value's width: the box never reaches under the date, and the buttons
// wrap in a narrow column.
Column {
    id: part
    property SecretRowViewModel row: null
    spacing: 6

    // Which box is decided once per opening: a save keeps the box it started from.
    Loader {
        id: editorBox
        objectName: "rowEditorBox"
        width: part.width
        active: part.row?.isEditorOpen ?? false
        sourceComponent: part.row?.isMaskedEditor ? maskedBox : multiLineBox
        Binding {
            when: editorBox.item !== null
            target: editorBox.item
            property: "row"
            value: part.row
        }
    }
    Flow {
        width: part.width
        spacing: 10
        AccentButton {
            id: saveButton
            objectName: "saveButton"
            text: "Save"
            leftPadding: 12
            rightPadding: 12
            topPadding: 4
            bottomPadding: 4
            enabled: part.row?.saveCommand.canExecute ?? false
            onClicked: part.row?.saveCommand.execute()
        }
        Button {
            objectName: "cancelButton"
            text: "Cancel"
            leftPadding: 12
            rightPadding: 12
            topPadding: 4
            bottomPadding: 4
            onClicked: part.row?.cancelCommand.execute()
        }
        CommandLink {
            objectName: "editorReplace"
            height: saveButton.height
            text: "Replace without reading"
            visible: part.row?.isEditing ?? false
            command: part.row?.replaceCommand ?? null
        }
        CommandLink {
            objectName: "editorEdit"
            height: saveButton.height
            text: "Edit the current value instead"
            visible: part.row?.isReplacing ?? false
            command: part.row?.editCommand ?? null
        }
    }

    Component {
        id: multiLineBox
        MultiLineBox {}
    }

    Component {
        id: maskedBox
        MaskedBox {}
    }
}
