import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarnwick.Desktop
import Tarnwick.KeyVault.Desktop

// Copies one secret's value to the ticked vaults. Only state letters and outcomes are shown:
// the value stays inside the vault service.
DialogWindow {
    id: window

    required property CopyToVaultsViewModel viewModel

    title: "Copy to other vaults"
    width: 680
    margin: 20
    spacing: 0
    cancelButton: closeButton
    firstFocus: targetList

    Column {
        width: parent.width
        spacing: 6
        bottomPadding: 12
        HeadingLabel {
            objectName: "titleText"
            width: parent.width
            wrapMode: Text.Wrap
            text: window.viewModel.title
        }
        Row {
            spacing: 6
            MutedLabel {
                text: "State in the source vault:"
            }
            Label {
                textFormat: Text.PlainText
                objectName: "sourceStateText"
                font.weight: 600
                text: window.viewModel.sourceState
            }
        }
        MutedLabel {
            width: parent.width
            wrapMode: Text.Wrap
            font.pixelSize: 12
            text: "Tick the vaults to copy to. The same letter as the source means the same value already; - is missing, off is disabled and ? is not readable by you. The value is copied inside Tarnwick and never shown."
        }
    }

    RowLayout {
        x: 12
        width: parent.width - 24
        spacing: 12
        ColumnLabel {
            Layout.fillWidth: true
            text: "VAULT"
        }
        ColumnLabel {
            Layout.preferredWidth: 80
            text: "STATE"
        }
        ColumnLabel {
            Layout.preferredWidth: 200
            text: "RESULT"
        }
    }

    Item {
        width: parent.width
        height: 6
    }

    RowList {
        id: targetList
        objectName: "targetList"
        width: parent.width
        height: Math.min(contentHeight, 440)
        model: window.viewModel.targets

        delegate: ListRow {
            id: rowView

            required property CopyTargetViewModel row
            required property int index

            // Space on the list ticks or unticks its current row; a vault that cannot be written,
            // whose box is off, is never ticked.
            function flip() {
                if (row.canWrite)
                    row.isChecked = !row.isChecked;
            }

            width: ListView.view.width
            RowLayout {
                width: parent.width
                spacing: 12
                CheckBox {
                    objectName: "targetCheck"
                    Layout.fillWidth: true
                    text: rowView.row.name
                    enabled: rowView.row.canWrite
                    checked: rowView.row.isChecked
                    // The list holds the keyboard, not the box: a click makes this the list's
                    // current row and gives the list the keyboard, so the arrows go on from it.
                    focusPolicy: Qt.NoFocus
                    onToggled: {
                        rowView.row.isChecked = checked;
                        rowView.ListView.view.currentIndex = rowView.index;
                        rowView.ListView.view.forceActiveFocus(Qt.MouseFocusReason);
                    }
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "stateText"
                    Layout.preferredWidth: 80
                    Layout.alignment: Qt.AlignVCenter
                    font.weight: 600
                    text: rowView.row.state
                }
                MutedLabel {
                    objectName: "resultText"
                    Layout.preferredWidth: 200
                    Layout.alignment: Qt.AlignVCenter
                    wrapMode: Text.Wrap
                    text: rowView.row.result
                }
            }
        }
    }

    Column {
        width: parent.width
        spacing: 10
        topPadding: 12
        ErrorLabel {
            objectName: "errorText"
            width: parent.width
            text: window.viewModel.error ?? ""
        }
        BusyNote {
            objectName: "busyNote"
            width: parent.width
            shown: window.viewModel.isBusy
        }
        Label {
            textFormat: Text.PlainText
            objectName: "statusText"
            width: parent.width
            wrapMode: Text.Wrap
            visible: (window.viewModel.status ?? "") !== ""
            text: window.viewModel.status ?? ""
        }
        Row {
            anchors.right: parent.right
            spacing: 10
            AccentButton {
                objectName: "copyButton"
                text: "Copy..."
                leftPadding: 16
                rightPadding: 16
                topPadding: 5
                bottomPadding: 5
                enabled: window.viewModel.copyCommand.canExecute
                onClicked: window.viewModel.copyCommand.execute()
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
}
