import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Tarnwick.Desktop

// The settings dialog. Nothing is stored until Save succeeds; Cancel and Escape drop the edits.
DialogWindow {
    id: window

    required property SettingsViewModel viewModel

    title: "Settings"
    width: 560
    spacing: 16
    defaultButton: saveButton
    cancelButton: cancelButton
    firstFocus: tenantBox

    // A successful save closes the dialog with true.
    Component.onCompleted: window.viewModel.saved.connect(() => window.finish(true))

    // Whether this desktop can make a file picker at all; without one the path is typed.
    readonly property bool canBrowse: Launcher.canPickFiles(window)

    // The picker is made on the first Browse, and only where it can be made.
    Loader {
        id: picker
        active: false
        sourceComponent: FilePickerWindow {
            pickerName: "rulesPicker"
            pickerTitle: "Choose a tarnwick.json rules file"
            fileMode: FileDialog.OpenFile
            nameFilters: ["Rules file (*.json)"]
        }
    }

    Connections {
        target: picker.item as FilePickerWindow
        function onPicked(files) {
            if (files.length > 0)
                window.viewModel.pickRulesFile(files[0]);
        }
    }

    function browse() {
        if (!window.canBrowse)
            return;
        picker.active = true;
        const host = picker.item as FilePickerWindow;
        if (!host)
            return;
        // It opens where the rules file named now is, with that file selected.
        const current = Launcher.existingFileAddress(window.viewModel.rulesFile.trim());
        if (current !== "")
            host.selectedFile = current;
        host.pick(window);
    }

    Column {
        width: parent.width
        spacing: 6
        Label {
            text: "Tenant"
            font.weight: Font.DemiBold
        }
        TextField {
            id: tenantBox
            objectName: "tenantBox"
            width: parent.width
            placeholderText: "Your home tenant"
            text: window.viewModel.tenantId
            onTextEdited: window.viewModel.tenantId = text
        }
        MutedLabel {
            width: parent.width
            wrapMode: Text.Wrap
            text: "The tenant id to work in, when you belong to more than one. Leave empty for your home tenant."
        }
    }

    Column {
        objectName: "rulesSection"
        width: parent.width
        spacing: 6
        visible: window.viewModel.showRulesFile
        Label {
            text: "Rules file"
            font.weight: Font.DemiBold
        }
        RowLayout {
            width: parent.width
            spacing: 8
            TextField {
                objectName: "rulesBox"
                Layout.fillWidth: true
                placeholderText: "None"
                text: window.viewModel.rulesFile
                onTextEdited: window.viewModel.rulesFile = text
            }
            Button {
                objectName: "browseButton"
                text: "Browse..."
                enabled: window.canBrowse
                onClicked: window.browse()
            }
        }
        MutedLabel {
            width: parent.width
            wrapMode: Text.Wrap
            text: "A tarnwick.json file. New values are checked against it before saving."
        }
    }

    Column {
        width: parent.width
        spacing: 6
        Label {
            text: "Theme"
            font.weight: Font.DemiBold
        }
        ComboBox {
            objectName: "themeBox"
            width: Math.max(200, implicitWidth)
            model: window.viewModel.themeNames
            currentIndex: window.viewModel.themeIndex
            onActivated: index => window.viewModel.themeIndex = index
        }
        MutedLabel {
            width: parent.width
            wrapMode: Text.Wrap
            text: "System follows your computer's light or dark setting."
        }
    }

    Column {
        width: parent.width
        spacing: 6
        CheckBox {
            objectName: "azureCliBox"
            text: "Use az login"
            checked: window.viewModel.useAzureCli
            onToggled: window.viewModel.useAzureCli = checked
        }
        MutedLabel {
            width: parent.width
            wrapMode: Text.Wrap
            text: "Sign in through your existing az login instead of the browser."
        }
    }

    Column {
        width: parent.width
        spacing: 6
        CheckBox {
            objectName: "diagnosticsBox"
            text: "Write a diagnostics log"
            checked: window.viewModel.diagnostics
            onToggled: window.viewModel.diagnostics = checked
        }
        MutedLabel {
            width: parent.width
            wrapMode: Text.Wrap
            text: "A debug log of what Tarnwick does, for finding out why something went wrong. Passwords, connection strings, tokens and your data are never written. The last ten logs, and any crash reports, are kept in the logs folder."
        }
        RowLayout {
            width: parent.width
            spacing: 8
            MutedLabel {
                id: logsPath
                objectName: "logsPath"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                font.pixelSize: 12
                elide: Text.ElideRight
                text: window.viewModel.logsFolder
                ToolTip.visible: logsHover.hovered
                ToolTip.text: window.viewModel.logsFolder
                HoverHandler {
                    id: logsHover
                }
            }
            Button {
                objectName: "logsButton"
                text: "Open logs folder"
                onClicked: Launcher.openLogsFolder(window)
            }
        }
    }

    ErrorLabel {
        objectName: "errorText"
        width: parent.width
        text: window.viewModel.error ?? ""
    }

    Row {
        anchors.right: parent.right
        spacing: 10
        AccentButton {
            id: saveButton
            objectName: "saveButton"
            text: "Save"
            enabled: window.viewModel.saveCommand.canExecute
            onClicked: window.viewModel.saveCommand.execute()
        }
        Button {
            id: cancelButton
            objectName: "cancelButton"
            text: "Cancel"
            onClicked: window.finish(false)
        }
    }
}
