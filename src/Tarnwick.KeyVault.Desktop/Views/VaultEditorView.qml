pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarnwick.Desktop
import Tarnwick.KeyVault.Desktop

// The open vault's editor: header, tool line, column headings, the rows, and the error and
// status lines. The main window makes one per open editor.
Item {
    id: view

    required property VaultEditorViewModel viewModel

    // The one column grid of the headings and the rows, over the rows' content width.
    readonly property SecretColumns columns: SecretColumns {
        width: Math.max(0, view.width - 24)
    }

    // In a short editor (the smallest window) the bands around the rows take less height: the
    // place and the note take one line each, so that more rows stay in view.
    readonly property bool compact: view.height < 400

    // The row the shared context menu or "..." menu was opened for.
    property SecretRowViewModel menuRow: null

    // Focus when a row's editor box opens: a later turn, once the row's state change has been
    // laid out, so that the box exists.
    function focusRowEditor(row) {
        const at = view.viewModel.secrets.indexOf(row);
        if (at < 0)
            return;
        const container = rows.itemAtIndex(at) as SecretRowView;
        if (container)
            container.focusEditorBox();
    }

    Timer {
        id: focusLater
        property SecretRowViewModel row: null
        interval: 0
        onTriggered: view.focusRowEditor(focusLater.row)
    }

    Connections {
        target: view.viewModel
        function onEditorOpened(row) {
            focusLater.row = row;
            focusLater.restart();
        }
        function onIsBusyChanged() {
            rowFocusLater.restart();
        }
    }

    // The secret whose row takes the keyboard once the rows are there: one opened from another
    // tab, or the one an Undo brings back. The rows are read again meanwhile (a vault opened
    // anew, the reload after the undo), so the filter box holds the keyboard until they are.
    property string rowToFocus: ""
    // The secret the last delete took out of the list, which Undo brings back.
    property string undoName: ""

    function focusSecret(name: string) {
        view.rowToFocus = name;
        filterBox.forceActiveFocus(Qt.OtherFocusReason);
        rowFocusLater.restart();
    }

    // The row of that name among the rows in view, or -1. Key Vault's names ignore case, and a
    // rules file may spell one otherwise.
    function rowIndexOf(name: string): int {
        const secrets = view.viewModel.secrets;
        const wanted = name.toLowerCase();
        for (let i = 0; i < secrets.count; ++i) {
            if (String(secrets.data(secrets.index(i, 0))).toLowerCase() === wanted)
                return i;
        }
        return -1;
    }

    function settleRowFocus() {
        if (view.rowToFocus === "" || view.viewModel.isLoading || !view.viewModel.undoDeleteCommand.canExecute)
            return;
        const at = view.rowIndexOf(view.rowToFocus);
        view.rowToFocus = "";
        // The keyboard stays where the user took it meanwhile, and in the filter box when the
        // secret is not listed.
        const waiting = filterBox.activeFocus || (!view.Window.active && filterBox.focus);
        if (!waiting || at < 0)
            return;
        rows.forceActiveFocus(Qt.OtherFocusReason);
        rows.moveTo(at);
    }

    Timer {
        id: rowFocusLater
        interval: 0
        onTriggered: view.settleRowFocus()
    }

    Connections {
        target: view.viewModel.undoDeleteCommand
        function onCanExecuteChanged() {
            rowFocusLater.restart();
        }
    }

    // A delete takes its row out of the list while its command still runs.
    Connections {
        target: rows.model
        function onRowsAboutToBeRemoved(parent, first: int, last: int) {
            for (let i = first; i <= last; ++i) {
                const line = rows.itemAtIndex(i) as SecretRowView;
                if (line && line.row && !line.row.deleteCommand.canExecute)
                    view.undoName = line.row.name;
            }
        }
    }

    BusyNoteState {
        id: busy
        text: "Reading the secrets..."
        window: view.Window.window
        shown: view.viewModel.isLoading
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Title block and tool line; closer together in a short editor.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: view.compact ? 4 : 10
            spacing: view.compact ? 6 : 10

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                HeadingLabel {
                    objectName: "editorTitle"
                    Layout.fillWidth: true
                    text: view.viewModel.title
                }
                MutedLabel {
                    objectName: "editorSubtitle"
                    Layout.fillWidth: true
                    text: view.viewModel.subtitle
                }
                SelectableLabel {
                    objectName: "editorPlacement"
                    Layout.fillWidth: true
                    muted: true
                    font.pixelSize: 12
                    // One line in a short editor: the rest is still selected and copied whole.
                    wrapMode: view.compact ? TextEdit.NoWrap : TextEdit.Wrap
                    clip: true
                    text: view.viewModel.placement
                }
            }

            // One line when there is room; in a narrow window two, so that no switch or button
            // ends past the window's edge.
            GridLayout {
                objectName: "editorTools"
                Layout.fillWidth: true
                columns: view.width >= 640 ? 4 : 2
                columnSpacing: 16
                rowSpacing: view.compact ? 2 : 6

                TextField {
                    id: filterBox
                    objectName: "SecretFilter"
                    Layout.fillWidth: true
                    placeholderText: "Filter secrets (Ctrl+F)"
                    text: view.viewModel.filter
                    onTextEdited: {
                        view.rowToFocus = "";
                        view.viewModel.filter = text;
                    }
                }
                Switch {
                    objectName: "needsAttentionSwitch"
                    text: "Needs attention"
                    checked: view.viewModel.needsAttentionOnly
                    onToggled: view.viewModel.needsAttentionOnly = checked
                }
                Switch {
                    objectName: "showValuesSwitch"
                    text: "Show values"
                    checked: view.viewModel.showValues
                    onToggled: view.viewModel.showValues = checked
                }
                AccentButton {
                    objectName: "addSecretButton"
                    Layout.alignment: Qt.AlignVCenter
                    text: "Add secret..."
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 4
                    bottomPadding: 4
                    enabled: view.viewModel.addSecretCommand.canExecute
                    onClicked: view.viewModel.addSecretCommand.execute()
                    ToolTip.visible: hovered
                    ToolTip.text: "Add a new secret: a generated password or a value you type"
                    ToolTip.delay: 600
                }
            }
        }

        // Column headings, over the rows' columns: the same grid as every row.
        Item {
            id: headings
            objectName: "editorHeadings"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 6
            implicitHeight: nameHeading.implicitHeight
            ColumnLabel {
                id: nameHeading
                objectName: "nameHeading"
                width: view.columns.nameWidth
                elide: Text.ElideRight
                text: "NAME"
            }
            ColumnLabel {
                objectName: "valueHeading"
                x: view.columns.valueX
                width: view.columns.valueWidth
                elide: Text.ElideRight
                text: "VALUE"
            }
            ColumnLabel {
                objectName: "updatedHeading"
                x: view.columns.dateX
                width: view.columns.dateWidth
                visible: view.columns.dateWidth > 0
                elide: Text.ElideRight
                text: "UPDATED"
            }
        }

        // The rows, or the busy note while the list loads.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            RowLayout {
                objectName: "editorBusy"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                spacing: 8
                visible: busy.shown && !busy.hidesBody
                BusyIndicator {
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                    running: parent.visible
                }
                Label {
                    textFormat: Text.PlainText
                    text: busy.text
                }
            }

            // Up and Down move between the secrets; Tab goes on to the current one's buttons
            // (and its open editor), then on out of the list.
            RowList {
                id: rows
                objectName: "Rows"
                anchors.fill: parent
                visible: !view.viewModel.isLoading
                model: view.viewModel.secrets
                // A row's whole state lives in its view model, so a pooled delegate can take
                // another row; scrolling and filtering then make few new delegates.
                reuseItems: true
                // Rows are made for what shows, not for a band around it: a filter keystroke that
                // brings new rows into view makes only those within its frame.
                cacheBuffer: 0

                delegate: SecretRowView {
                    width: ListView.view.width
                    columns: view.columns
                    onContextMenuRequested: function (row, origin, position) {
                        view.menuRow = row;
                        rowMenu.popup(origin, position);
                    }
                    onMoreRequested: function (row, origin) {
                        view.menuRow = row;
                        // A folded strip's "..." holds every action, as the context menu does.
                        (view.columns.folded ? rowMenu : moreMenu).popup(origin, 0, origin.height);
                    }
                }
            }
        }

        // Error and status lines, the count and the note.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: view.compact ? 4 : 10
            spacing: view.compact ? 2 : 6

            ErrorLabel {
                objectName: "editorError"
                Layout.fillWidth: true
                text: view.viewModel.error ?? ""
            }
            RowLayout {
                objectName: "editorStatusLine"
                Layout.fillWidth: true
                spacing: 10
                visible: view.viewModel.status !== null
                Label {
                    textFormat: Text.PlainText
                    objectName: "editorStatus"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    wrapMode: Text.Wrap
                    text: view.viewModel.status ?? ""
                }
                CommandLink {
                    objectName: "clearClipboardLink"
                    text: "Clear clipboard"
                    visible: view.viewModel.canClearClipboard
                    command: view.viewModel.clearClipboardCommand
                }
                CommandLink {
                    objectName: "undoLink"
                    text: "Undo"
                    visible: view.viewModel.canUndoDelete
                    command: view.viewModel.undoDeleteCommand
                    // The link goes as it is used: the keyboard goes on to the restored row.
                    onClicked: view.focusSecret(view.undoName)
                }
            }
            // In a short editor the count and the note share one line.
            GridLayout {
                Layout.fillWidth: true
                columns: view.compact ? 2 : 1
                columnSpacing: 12
                rowSpacing: 6
            MutedLabel {
                objectName: "editorFooter"
                Layout.fillWidth: !view.compact
                text: view.viewModel.footer
            }
            MutedLabel {
                id: note
                objectName: "editorNote"
                Layout.fillWidth: true
                font.pixelSize: 12
                // One line in a short editor, whole under the pointer.
                wrapMode: view.compact ? Text.NoWrap : Text.Wrap
                elide: view.compact ? Text.ElideRight : Text.ElideNone
                text: "Values are read only when you ask, and forgotten when hidden, when you open another vault or when the window is minimised. Saving writes a new version, checked against the rules file first."
                ToolTip.visible: view.compact && noteHover.hovered
                ToolTip.text: note.text
                ToolTip.delay: 600
                HoverHandler {
                    id: noteHover
                }
            }
            }
        }
    }

    // One context menu and one "..." menu for all rows, opened for `menuRow`; a row that went
    // meanwhile (a reload) leaves its items doing nothing.
    Menu {
        id: rowMenu
        objectName: "rowMenu"
        MenuItem {
            objectName: "menuToggle"
            text: view.menuRow ? view.menuRow.eyeText : "Show"
            onTriggered: {
                if (view.menuRow)
                    view.menuRow.toggleValueCommand.execute();
            }
        }
        MenuItem {
            objectName: "menuCopyValue"
            text: "Copy value"
            onTriggered: {
                if (view.menuRow)
                    view.menuRow.copyValueCommand.execute();
            }
        }
        MenuItem {
            objectName: "menuCopyName"
            text: "Copy name"
            onTriggered: {
                if (view.menuRow)
                    view.menuRow.copyNameCommand.execute();
            }
        }
        MenuSeparator {}
        MenuItem {
            objectName: "menuEdit"
            text: "Edit"
            onTriggered: {
                if (view.menuRow)
                    view.menuRow.editCommand.execute();
            }
        }
        MenuItem {
            objectName: "menuReplace"
            text: "Replace without reading"
            onTriggered: {
                if (view.menuRow)
                    view.menuRow.replaceCommand.execute();
            }
        }
        MenuSeparator {}
        MenuItem {
            objectName: "menuHistory"
            text: "History"
            onTriggered: {
                if (view.menuRow)
                    view.menuRow.showHistoryCommand.execute();
            }
        }
        MenuItem {
            objectName: "menuCopyToVaults"
            text: "Copy to other vaults..."
            onTriggered: {
                if (view.menuRow)
                    view.menuRow.copyToVaultsCommand.execute();
            }
        }
        MenuSeparator {}
        MenuItem {
            objectName: "menuDelete"
            text: "Delete..."
            onTriggered: {
                if (view.menuRow)
                    view.menuRow.deleteCommand.execute();
            }
        }
    }

    Menu {
        id: moreMenu
        objectName: "moreMenu"
        MenuItem {
            objectName: "moreHistory"
            text: "History"
            onTriggered: {
                if (view.menuRow)
                    view.menuRow.showHistoryCommand.execute();
            }
        }
        MenuItem {
            objectName: "moreCopyToVaults"
            text: "Copy to other vaults..."
            onTriggered: {
                if (view.menuRow)
                    view.menuRow.copyToVaultsCommand.execute();
            }
        }
        MenuItem {
            objectName: "moreCopyName"
            text: "Copy name"
            onTriggered: {
                if (view.menuRow)
                    view.menuRow.copyNameCommand.execute();
            }
        }
        MenuItem {
            objectName: "moreReplace"
            text: "Replace without reading"
            onTriggered: {
                if (view.menuRow)
                    view.menuRow.replaceCommand.execute();
            }
        }
        MenuSeparator {}
        MenuItem {
            objectName: "moreDelete"
            text: "Delete..."
            onTriggered: {
                if (view.menuRow)
                    view.menuRow.deleteCommand.execute();
            }
        }
    }
}
