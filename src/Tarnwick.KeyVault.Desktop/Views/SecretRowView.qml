import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarnwick.Desktop
import Tarnwick.KeyVault.Desktop

// One secret of the vault editor: name and tag, what stands in place of the value, the date
// and the button strip. The boxes that hold a value exist only while the row shows or edits
// one: forgetting destroys them, so no undo history can bring a value back. The row wears the
// "row" class of the shared styles (a line at its bottom, lit under the pointer) drawn with
// plain items: the editor makes many rows, and a control per row costs a frame.
Item {
    id: line

    required property SecretRowViewModel row
    required property int index
    // The editor's column grid, shared with the headings.
    required property SecretColumns columns

    // The editor view's shared menus open for this row.
    signal contextMenuRequested(SecretRowViewModel row, Item origin, point position)
    signal moreRequested(SecretRowViewModel row, Item origin)

    objectName: "row:" + (line.row?.name ?? "")
    implicitHeight: rowContent.implicitHeight + 12

    HoverHandler {
        id: rowHover
    }

    Rectangle {
        anchors.fill: parent
        color: rowHover.hovered ? Theme.chromeMediumLow : Theme.transparent
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.baseLow
        }
    }

    // The open editor's box, or null. The editor is made by the state's loader, and its box by
    // a loader of its own, found by name among the editor's children.
    function openEditorBox() {
        const part = (line.row?.isEditorOpen ?? false) ? statePart.item as Item : null;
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
        // The multi-line box is a text area inside a scroller.
        const scroller = box as ScrollView;
        const multiLine = scroller && scroller.contentChildren.length > 0 ? scroller.contentChildren[0] as TextArea : null;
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

    // Every part sits in its column of the editor's one grid, whatever the row's state, so the
    // value, the date and the buttons stay under their headings and never move under the pointer.
    Item {
        id: rowContent
        x: 12
        y: 6
        width: line.width - 24
        implicitHeight: Math.max(nameCell.y + nameCell.implicitHeight, valueCell.y + valueCell.implicitHeight,
                                 updatedLabel.y + updatedLabel.implicitHeight, strip.implicitHeight)

        // Name and tag: the name elided at 200 and at what the tag leaves of the column.
        Row {
            id: nameCell
            objectName: "rowNameCell"
            x: 0
            y: 4
            width: (line.columns?.nameWidth ?? 0)
            spacing: 6

            // The whole name as a tool tip, made only when the pointer rests on it.
            HoverHandler {
                onHoveredChanged: {
                    if (hovered) {
                        nameCell.ToolTip.delay = 600;
                        nameCell.ToolTip.show(line.row?.name ?? "");
                    } else {
                        nameCell.ToolTip.hide();
                    }
                }
            }

            // Plain texts in the theme's colours: a list makes many rows.
            Text {
                objectName: "rowName"
                textFormat: Text.PlainText
                color: Theme.foreground
                font.pixelSize: Theme.fontSize
                width: Math.min(200, implicitWidth, nameCell.width - (tagPart.active ? tagPart.width + nameCell.spacing : 0))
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
        }

        // The value, or what stands in its place, held to its column's width: the mask, or the
        // one part the row's state asks for, made only while it shows; then the row's error.
        Column {
            id: valueCell
            objectName: "rowValueCell"
            // The mask stays in its column; what holds a value goes across when the column is narrow.
            readonly property bool under: (line.columns?.valueUnderName ?? false) && !(line.row?.isHidden ?? true)
            x: under ? 0 : (line.columns?.valueX ?? 0)
            y: under ? nameCell.y + nameCell.implicitHeight + 6 : 0
            width: under ? (line.columns?.acrossWidth ?? 0) : (line.columns?.valueWidth ?? 0)
            spacing: 6

            Text {
                objectName: "rowMask"
                textFormat: Text.PlainText
                color: Theme.baseMedium
                font.pixelSize: Theme.fontSize
                topPadding: 4
                width: valueCell.width
                visible: line.row?.isHidden ?? false
                elide: Text.ElideRight
                text: "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"
            }
            Loader {
                id: statePart
                objectName: line.row?.isReading ? "rowReading" : line.row?.isShown ? "rowValue" : line.row?.isEditorOpen ? "rowEditor" : "rowState"
                width: valueCell.width
                active: (line.row?.isEditorOpen || line.row?.isReading || line.row?.isShown || line.row?.isUnavailable) ?? false
                visible: active
                sourceComponent: line.row?.isEditorOpen ? editorComponent
                    : line.row?.isReading ? readingComponent
                    : line.row?.isShown ? valueComponent
                    : line.row?.isUnavailable ? unavailableComponent : null
                Binding {
                    when: statePart.item !== null
                    target: statePart.item
                    property: "row"
                    value: line.row
                }
                // The parts with buttons take Tab only in the current row.
                Binding {
                    target: statePart.item as ReadingPart
                    property: "current"
                    value: line.ListView.isCurrentItem
                }
                Binding {
                    target: statePart.item as SecretEditor
                    property: "current"
                    value: line.ListView.isCurrentItem
                }
            }
            Loader {
                id: errorPart
                width: valueCell.width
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

        Text {
            id: updatedLabel
            color: Theme.baseMedium
            font.pixelSize: Theme.fontSize
            objectName: "rowUpdated"
            textFormat: Text.PlainText
            x: (line.columns?.dateX ?? 0)
            y: 4
            width: (line.columns?.dateWidth ?? 0)
            visible: (line.columns?.dateWidth ?? 0) > 0
            elide: Text.ElideRight
            text: line.row?.updated ?? ""
        }

        Row {
            id: strip
            objectName: "rowStrip"
            x: (line.columns?.stripX ?? 0)
            width: (line.columns?.stripWidth ?? 0)
            spacing: 6

            SmallButton {
                objectName: "eyeButton"
                activeFocusOnTab: line.ListView.isCurrentItem || activeFocus
                visible: !(line.columns?.folded ?? false)
                text: line.row?.eyeText ?? ""
                enabled: line.row?.toggleValueCommand.canExecute ?? false
                onClicked: line.row?.toggleValueCommand.execute()
                tip: "Show or hide the value"
            }
            SmallButton {
                objectName: "copyButton"
                activeFocusOnTab: line.ListView.isCurrentItem || activeFocus
                visible: !(line.columns?.folded ?? false)
                text: "Copy"
                enabled: line.row?.copyValueCommand.canExecute ?? false
                onClicked: line.row?.copyValueCommand.execute()
                tip: "Copy the value without showing it"
            }
            SmallButton {
                objectName: "editButton"
                activeFocusOnTab: line.ListView.isCurrentItem || activeFocus
                visible: !(line.columns?.folded ?? false)
                text: "Edit"
                enabled: line.row?.editCommand.canExecute ?? false
                onClicked: line.row?.editCommand.execute()
                tip: "Read the value and edit it. A double-click on the row does the same."
            }
            SmallButton {
                id: moreButton
                objectName: "moreButton"
                activeFocusOnTab: line.ListView.isCurrentItem || activeFocus
                text: "..."
                implicitWidth: 40
                onClicked: line.moreRequested(line.row, moreButton)
                tip: (line.columns?.folded ?? false) ? "Show, copy, edit, history, copy to other vaults, delete" : "More: history, copy to other vaults, delete"
            }
        }
    }

    Component {
        id: readingComponent
        ReadingPart {}
    }
    Component {
        id: valueComponent
        ValueText {}
    }
    Component {
        id: unavailableComponent
        RowUnavailable {}
    }
    Component {
        id: editorComponent
        SecretEditor {}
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
        // Whether the row is its list's current one: only then is the link in the Tab order.
        property bool current: true
        spacing: 10
        MutedLabel {
            text: "Reading..."
        }
        CommandLink {
            objectName: "readingReplace"
            activeFocusOnTab: reading.current || activeFocus
            text: "Replace without reading"
            visible: reading.row?.editPending ?? false
            command: reading.row?.replaceCommand ?? null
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
}
