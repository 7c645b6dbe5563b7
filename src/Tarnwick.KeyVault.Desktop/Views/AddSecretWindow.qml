import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarnwick.Desktop
import Tarnwick.KeyVault.Desktop

// Adds one new secret to the open vault. The dialog stays open after an add, cleared, so that
// several secrets can be added in a row; a typed value is forgotten when it closes.
DialogWindow {
    id: window

    required property AddSecretViewModel viewModel

    title: "Add secret"
    width: 560
    spacing: 14
    defaultButton: addButton
    cancelButton: closeButton
    firstFocus: nameBox

    onVisibleChanged: {
        if (!visible)
            window.viewModel.forgetValue();
    }

    Column {
        width: parent.width
        spacing: 4
        HeadingLabel {
            objectName: "titleText"
            width: parent.width
            text: window.viewModel.title
        }
        MutedLabel {
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: 12
            text: "A name already in the vault is never changed. The value is never shown or saved by Tarnwick."
        }
    }

    Column {
        width: parent.width
        spacing: 4
        Label {
            text: "Name"
        }
        TextField {
            id: nameBox
            objectName: "NameBox"
            width: parent.width
            placeholderText: "Letters, digits and dashes, for example Sql--Password"
            text: window.viewModel.secretName
            onTextEdited: window.viewModel.secretName = text
        }
    }

    Column {
        width: parent.width
        spacing: 8
        Label {
            text: "Value"
        }
        RadioButton {
            objectName: "generateChoice"
            text: "Generate a password"
            ButtonGroup.group: kind
            checked: window.viewModel.isGenerated
            onToggled: window.viewModel.isGenerated = checked
        }
        Column {
            objectName: "generatedOptions"
            x: 28
            width: parent.width - 28
            spacing: 8
            visible: window.viewModel.isGenerated
            Row {
                spacing: 10
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Length"
                }
                TextField {
                    objectName: "lengthBox"
                    width: 80
                    text: window.viewModel.length
                    onTextEdited: window.viewModel.length = text
                }
                MutedLabel {
                    anchors.verticalCenter: parent.verticalCenter
                    text: window.viewModel.lengthHint
                }
            }
            CheckBox {
                objectName: "symbolsBox"
                text: "Use symbols as well as letters and digits"
                checked: window.viewModel.useSymbols
                onToggled: window.viewModel.useSymbols = checked
            }
            CheckBox {
                objectName: "copyBox"
                text: "Copy the password to the clipboard once it is added"
                checked: window.viewModel.copyPassword
                onToggled: window.viewModel.copyPassword = checked
            }
        }
        RadioButton {
            objectName: "typeChoice"
            text: "Type a value"
            ButtonGroup.group: kind
            checked: window.viewModel.isTyped
            onToggled: window.viewModel.isTyped = checked
        }
        // Masked until the user reveals it; the reveal only changes how the box shows it.
        RowLayout {
            objectName: "typedOptions"
            x: 28
            width: parent.width - 28
            spacing: 6
            visible: window.viewModel.isTyped
            ValueField {
                id: valueBox
                objectName: "valueBox"
                Layout.fillWidth: true
                placeholderText: "Value"
                echoMode: revealButton.checked ? TextInput.Normal : TextInput.Password
                passwordCharacter: "\u2022"
                text: window.viewModel.value
                onTextEdited: window.viewModel.value = text
            }
            SmallButton {
                id: revealButton
                objectName: "revealButton"
                checkable: true
                text: checked ? "Hide" : "Show"
                Accessible.name: "Show or hide the typed value"
            }
        }
        ButtonGroup {
            id: kind
        }
    }

    Column {
        width: parent.width
        spacing: 4
        Label {
            text: "Content type (optional)"
        }
        TextField {
            objectName: "contentTypeBox"
            width: parent.width
            placeholderText: "For example password or connection-string"
            text: window.viewModel.contentType
            onTextEdited: window.viewModel.contentType = text
        }
    }

    ErrorLabel {
        objectName: "errorText"
        width: parent.width
        text: window.viewModel.error ?? ""
    }

    BusyNote {
        objectName: "busyNote"
        shown: window.viewModel.isBusy
    }

    Row {
        objectName: "statusRow"
        width: parent.width
        spacing: 10
        visible: window.viewModel.status !== null
        Label {
            textFormat: Text.PlainText
            objectName: "statusText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(400, implicitWidth)
            wrapMode: Text.Wrap
            text: window.viewModel.status ?? ""
        }
        AbstractButton {
            id: clearLink
            objectName: "clearClipboardLink"
            anchors.verticalCenter: parent.verticalCenter
            padding: 0
            hoverEnabled: true
            visible: window.viewModel.canClearClipboard
            text: "Clear clipboard"
            Accessible.role: Accessible.Link
            onClicked: window.viewModel.clearClipboardCommand.execute()
            contentItem: Label {
                text: clearLink.text
                color: Theme.link
                font.underline: clearLink.hovered || clearLink.visualFocus
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    }

    Row {
        anchors.right: parent.right
        spacing: 10
        AccentButton {
            id: addButton
            objectName: "addButton"
            text: "Add..."
            leftPadding: 16
            rightPadding: 16
            topPadding: 5
            bottomPadding: 5
            enabled: window.viewModel.addCommand.canExecute
            onClicked: window.viewModel.addCommand.execute()
        }
        Button {
            id: closeButton
            objectName: "closeButton"
            text: "Close"
            leftPadding: 16
            rightPadding: 16
            topPadding: 5
            bottomPadding: 5
            onClicked: window.close()
        }
    }
}
