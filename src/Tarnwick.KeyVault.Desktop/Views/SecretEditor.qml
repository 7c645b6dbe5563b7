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
    // Whether the row is its list's current one: only then are the editor's box and buttons in
    // the Tab order, as the row's own buttons are.
    property bool current: true
    spacing: 6

    // The box that takes the keys: the masked box, or the text area of the multi-line one.
    readonly property Item box: {
        const scroller = editorBox.item as ScrollView;
        if (scroller)
            return scroller.contentChildren.length > 0 ? scroller.contentChildren[0] : null;
        return editorBox.item;
    }
    Binding {
        when: part.box !== null
        target: part.box
        property: "activeFocusOnTab"
        value: part.current || (part.box?.activeFocus ?? false)
    }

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
            activeFocusOnTab: part.current || activeFocus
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
            activeFocusOnTab: part.current || activeFocus
            text: "Cancel"
            leftPadding: 12
            rightPadding: 12
            topPadding: 4
            bottomPadding: 4
            onClicked: part.row?.cancelCommand.execute()
        }
        CommandLink {
            objectName: "editorReplace"
            activeFocusOnTab: part.current || activeFocus
            height: saveButton.height
            text: "Replace without reading"
            visible: part.row?.isEditing ?? false
            command: part.row?.replaceCommand ?? null
        }
        CommandLink {
            objectName: "editorEdit"
            activeFocusOnTab: part.current || activeFocus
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
