import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarnwick.Desktop
import Tarnwick.KeyVault.Desktop

// One secret of the vault editor: name and tag, what stands in place of the value, the date
// and the button strip. The boxes that hold a value exist only while the row shows or edits
// one: forgetting destroys them, so no undo history can bring a value back.
ListRow {
    id: line

    required property SecretRowViewModel row
    required property int index

    // The editor view's shared menus open for this row.
    signal contextMenuRequested(SecretRowViewModel row, Item origin, point position)
    signal moreRequested(SecretRowViewModel row, Item origin)

    objectName: "row:" + (line.row?.name ?? "")
    // Two children (the double-click area and the content): the content sets the height.
    contentHeight: rowContent.implicitHeight

    // The open editor's box, or null. The editor is made by a loader of its own, so its box is
    // found by name among the editor's children.
    function openEditorBox() {
        const part = editorPart.item as Item;
        if (!part)
            return null;
        for (let i = 0; i < part.children.length; ++i) {
            const loader = part.children[i] as Loader;
            if (loader && loader.objectName === "rowEditorBox")
                return loader.item;
        }
        return null;
    }

    // Focuses the open editor box with the caret after its text; false when there is none.
    function focusEditorBox() {
        const box = line.openEditorBox();
        const multiLine = box as TextArea;
        const masked = box as TextField;
        if (multiLine && multiLine.visible) {
            multiLine.forceActiveFocus();
            multiLine.cursorPosition = multiLine.length;
        } else if (masked && masked.visible) {
            masked.forceActiveFocus();
            masked.cursorPosition = masked.length;
        } else {
            return false;
        }
        return true;
    }

    // Under the row's content: it sees only what no button, text box or selectable value took,
    // so a double-click there means the row itself.
    MouseArea {
        id: rowArea
        objectName: "rowArea"
        anchors.fill: parent
        anchors.leftMargin: -line.leftPadding
        anchors.rightMargin: -line.rightPadding
        anchors.topMargin: -line.topPadding
        anchors.bottomMargin: -line.bottomPadding
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: function (mouse) {
            if (mouse.button === Qt.RightButton)
                line.contextMenuRequested(line.row, rowArea, Qt.point(mouse.x, mouse.y));
        }
        onDoubleClicked: function (mouse) {
            if (!line.row || mouse.button !== Qt.LeftButton || line.row.isEditorOpen || line.row.isReading)
                return;
            line.row.editCommand.execute();
        }
    }

    RowLayout {
        id: rowContent
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 12

        // Name and tag.
        RowLayout {
            Layout.preferredWidth: 280
            Layout.minimumWidth: 280
            Layout.maximumWidth: 280
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 4
            spacing: 6

            HoverHandler {
                id: nameHover
            }
            ToolTip.visible: nameHover.hovered
            ToolTip.text: line.row?.name ?? ""
            ToolTip.delay: 600

            Label {
                textFormat: Text.PlainText
                objectName: "rowName"
                Layout.maximumWidth: 200
                text: line.row?.name ?? ""
                elide: Text.ElideRight
            }
            // Few rows carry a tag: the badge is made only for those.
            Loader {
                id: tagPart
                active: line.row?.hasTag ?? false
                visible: active
                sourceComponent: RowTag {}
                Binding {
                    when: tagPart.item !== null
                    target: tagPart.item
                    property: "row"
                    value: line.row
                }
            }
            Item {
                Layout.fillWidth: true
            }
        }

        // The value, or what stands in its place; it takes what the fixed columns leave, whatever
        // its content would like.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.minimumWidth: 0
            Layout.alignment: Qt.AlignTop
            spacing: 6

            MutedLabel {
                objectName: "rowMask"
                Layout.topMargin: 4
                visible: line.row?.isHidden ?? false
                text: "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"
            }
            Loader {
                id: readingPart
                objectName: "rowReading"
                Layout.topMargin: 4
                active: line.row?.isReading ?? false
                visible: active
                sourceComponent: ReadingPart {}
                Binding {
                    when: readingPart.item !== null
                    target: readingPart.item
                    property: "row"
                    value: line.row
                }
            }
            Loader {
                id: valueText
                objectName: "rowValue"
                Layout.fillWidth: true
                Layout.topMargin: 4
                active: line.row?.isShown ?? false
                visible: active
                sourceComponent: ValueText {}
                Binding {
                    when: valueText.item !== null
                    target: valueText.item
                    property: "row"
                    value: line.row
                }
            }
            Loader {
                id: unavailablePart
                Layout.topMargin: 4
                active: line.row?.isUnavailable ?? false
                visible: active
                sourceComponent: RowUnavailable {}
                Binding {
                    when: unavailablePart.item !== null
                    target: unavailablePart.item
                    property: "row"
                    value: line.row
                }
            }
            // The editor and its buttons are made when a row opens it, not for every row shown.
            Loader {
                id: editorPart
                objectName: "rowEditor"
                Layout.fillWidth: true
                active: line.row?.isEditorOpen ?? false
                visible: active
                sourceComponent: EditorPart {}
                Binding {
                    when: editorPart.item !== null
                    target: editorPart.item
                    property: "row"
                    value: line.row
                }
            }
            Loader {
                id: errorPart
                Layout.fillWidth: true
                active: (line.row?.error ?? null) !== null
                visible: active
                sourceComponent: RowError {}
                Binding {
                    when: errorPart.item !== null
                    target: errorPart.item
                    property: "row"
                    value: line.row
                }
            }
        }

        MutedLabel {
            objectName: "rowUpdated"
            Layout.preferredWidth: 96
            Layout.minimumWidth: 96
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 4
            text: line.row?.updated ?? ""
        }

        RowLayout {
            Layout.preferredWidth: 242
            Layout.minimumWidth: 242
            Layout.maximumWidth: 242
            Layout.alignment: Qt.AlignTop
            spacing: 6

            SmallButton {
                objectName: "eyeButton"
                text: line.row?.eyeText ?? ""
                enabled: line.row?.toggleValueCommand.canExecute ?? false
                onClicked: line.row?.toggleValueCommand.execute()
                ToolTip.visible: hovered
                ToolTip.text: "Show or hide the value"
                ToolTip.delay: 600
            }
            SmallButton {
                objectName: "copyButton"
                text: "Copy"
                enabled: line.row?.copyValueCommand.canExecute ?? false
                onClicked: line.row?.copyValueCommand.execute()
                ToolTip.visible: hovered
                ToolTip.text: "Copy the value without showing it"
                ToolTip.delay: 600
            }
            SmallButton {
                objectName: "editButton"
                text: "Edit"
                enabled: line.row?.editCommand.canExecute ?? false
                onClicked: line.row?.editCommand.execute()
                ToolTip.visible: hovered
                ToolTip.text: "Read the value and edit it. A double-click on the row does the same."
                ToolTip.delay: 600
            }
            Button {
                id: moreButton
                objectName: "moreButton"
                text: "..."
                implicitWidth: 40
                leftPadding: 8
                rightPadding: 8
                topPadding: 3
                bottomPadding: 3
                onClicked: line.moreRequested(line.row, moreButton)
                ToolTip.visible: hovered
                ToolTip.text: "More: history, copy to other vaults, delete"
                ToolTip.delay: 600
            }
            Item {
                Layout.fillWidth: true
            }
        }
    }

    // The badge after the name.
    component RowTag: Tag {
        property SecretRowViewModel row: null
        objectName: "rowTag"
        text: row?.tag ?? ""
        kind: row?.isWarning ? "warn" : ""
        ToolTip.visible: hovered && (row?.tagTip ?? null) !== null
        ToolTip.text: row?.tagTip ?? ""
        hoverEnabled: true
    }

    // Why the value cannot be read.
    component RowUnavailable: MutedLabel {
        property SecretRowViewModel row: null
        objectName: "rowUnavailable"
        text: row?.unavailableText ?? ""
    }

    // Why the row's last action failed.
    component RowError: ErrorLabel {
        property SecretRowViewModel row: null
        objectName: "rowError"
        text: row?.error ?? ""
    }

    // What stands in place of the value while it is read.
    component ReadingPart: RowLayout {
        id: reading
        property SecretRowViewModel row: null
        spacing: 10
        MutedLabel {
            text: "Reading..."
        }
        CommandLink {
            objectName: "readingReplace"
            text: "Replace without reading"
            visible: reading.row?.editPending ?? false
            command: reading.row?.replaceCommand ?? null
        }
    }

    // The open editor: the box, Save, Cancel and the switch between editing and replacing.
    component EditorPart: ColumnLayout {
        id: part
        property SecretRowViewModel row: null
        spacing: 6

        // Which box is decided once per opening: a save keeps the box it started from.
        Loader {
            id: editorBox
            objectName: "rowEditorBox"
            Layout.fillWidth: true
            active: part.row?.isEditorOpen ?? false
            sourceComponent: part.row?.isMaskedEditor ? maskedBox : multiLineBox
            Binding {
                when: editorBox.item !== null
                target: editorBox.item
                property: "row"
                value: part.row
            }
        }
        RowLayout {
            spacing: 10
            Button {
                objectName: "saveButton"
                text: "Save"
                highlighted: true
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
                Layout.alignment: Qt.AlignVCenter
                text: "Replace without reading"
                visible: part.row?.isEditing ?? false
                command: part.row?.replaceCommand ?? null
            }
            CommandLink {
                objectName: "editorEdit"
                Layout.alignment: Qt.AlignVCenter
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

    // The shown value, selectable, in the monospace family.
    component ValueText: SelectableLabel {
        id: valueLabel
        property SecretRowViewModel row: null
        objectName: "rowValueText"
        value: true
        wrapMode: TextEdit.WrapAnywhere
        text: valueLabel.row ? (valueLabel.row.value ?? "") : ""
    }

    // The multi-line box: Return is a new line, Ctrl+Enter saves, Escape cancels.
    component MultiLineBox: TextArea {
        id: area
        property SecretRowViewModel row: null
        objectName: "editBox"
        implicitHeight: Math.min(160, Math.max(32, contentHeight + topPadding + bottomPadding))
        font.family: Theme.monospaceFamily
        wrapMode: TextEdit.WrapAnywhere
        background: Rectangle {
            color: Theme.inputBackground
            border.color: area.activeFocus ? Theme.accent : Theme.controlBorder
            radius: 2
        }
        text: area.row ? area.row.editText : ""
        onTextChanged: {
            if (area.row && text !== area.row.editText)
                area.row.editText = text;
        }
        ToolTip.visible: hovered
        ToolTip.text: "Ctrl+Enter saves, Escape cancels"
        ToolTip.delay: 600

        // The save asks its question in a window of its own: after the key event has ended.
        Timer {
            id: areaSave
            interval: 0
            onTriggered: {
                if (area.row)
                    area.row.saveCommand.execute();
            }
        }
        Keys.onPressed: function (event) {
            const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter;
            if (enter && (event.modifiers & Qt.ControlModifier)) {
                areaSave.restart();
                event.accepted = true;
            } else if (event.key === Qt.Key_Escape) {
                if (area.row)
                    area.row.cancelCommand.execute();
                event.accepted = true;
            }
        }
    }

    // The masked box for a value typed without reading: Enter saves, Escape cancels. The eye
    // inside it shows the typed characters while it is held down.
    component MaskedBox: ValueField {
        id: field
        property SecretRowViewModel row: null
        objectName: "replaceBox"
        rightPadding: reveal.width + 8
        echoMode: reveal.pressed ? TextInput.Normal : TextInput.Password
        passwordCharacter: "\u2022"
        placeholderText: "New value"
        text: field.row ? field.row.editText : ""
        onTextChanged: {
            if (field.row && text !== field.row.editText)
                field.row.editText = text;
        }
        ToolTip.visible: hovered
        ToolTip.text: "Enter saves, Escape cancels"
        ToolTip.delay: 600
        Keys.onReturnPressed: field.save()
        Keys.onEnterPressed: field.save()
        Keys.onEscapePressed: {
            if (field.row)
                field.row.cancelCommand.execute();
        }

        function save() {
            fieldSave.restart();
        }

        // The save asks its question in a window of its own: after the key event has ended.
        Timer {
            id: fieldSave
            interval: 0
            onTriggered: {
                if (field.row)
                    field.row.saveCommand.execute();
            }
        }

        ToolButton {
            id: reveal
            objectName: "revealButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "\u25c9"
            focusPolicy: Qt.NoFocus
            Accessible.name: "Show the typed characters"
        }
    }
}
