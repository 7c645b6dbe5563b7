import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarnwick.Desktop
import Tarnwick.KeyVault.Desktop

// The vault's deleted secrets that wait to be purged, each recoverable with all its versions.
TarnwickWindow {
    id: window

    required property DeletedSecretsViewModel viewModel

    // The row layout's columns, shared by the header and every row.
    readonly property var columnWidths: [-1, 110, 150, 96]

    title: viewModel.title
    width: 820
    height: 520
    minimumWidth: 560
    minimumHeight: 300
    firstFocus: secretList

    ListPage {
        anchors.fill: parent
        anchors.margins: 16
        busy: window.viewModel.isLoading
        busyText: "Reading the deleted secrets..."
        error: window.viewModel.error ?? ""

        header: RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 12
            spacing: 12
            Column {
                Layout.fillWidth: true
                spacing: 2
                HeadingLabel {
                    width: parent.width
                    text: "Deleted secrets"
                }
                MutedLabel {
                    objectName: "vaultNameText"
                    text: window.viewModel.vaultName
                }
            }
            Button {
                objectName: "refreshButton"
                Layout.alignment: Qt.AlignTop
                text: "Refresh"
                enabled: window.viewModel.refreshCommand.canExecute
                onClicked: window.viewModel.refreshCommand.execute()
            }
        }

        columns: [
            ColumnLabel {
                Layout.fillWidth: true
                text: "NAME"
            },
            ColumnLabel {
                Layout.preferredWidth: window.columnWidths[1]
                text: "DELETED"
            },
            ColumnLabel {
                Layout.preferredWidth: window.columnWidths[2]
                text: "GONE FOR GOOD ON"
            },
            Item {
                Layout.preferredWidth: window.columnWidths[3]
            }
        ]

        footer: Label {
            textFormat: Text.PlainText
            objectName: "statusText"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            visible: window.viewModel.status !== null
            text: window.viewModel.status ?? ""
        }

        // Up and Down move between the deleted secrets; Tab goes on to the current one's Recover.
        RowList {
            id: secretList
            objectName: "secretList"
            anchors.fill: parent
            model: window.viewModel.secrets

            delegate: ListRow {
                id: rowView

                required property DeletedSecretRowViewModel row

                width: ListView.view.width
                RowLayout {
                    width: parent.width
                    spacing: 12
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        elide: Text.ElideRight
                        text: rowView.row.name
                    }
                    MutedLabel {
                        Layout.preferredWidth: 110
                        Layout.alignment: Qt.AlignVCenter
                        text: rowView.row.deleted
                    }
                    MutedLabel {
                        Layout.preferredWidth: 150
                        Layout.alignment: Qt.AlignVCenter
                        text: rowView.row.purgeDate
                    }
                    SmallButton {
                        objectName: "recoverButton"
                        Layout.preferredWidth: 96
                        activeFocusOnTab: rowView.ListView.isCurrentItem || activeFocus
                        text: "Recover"
                        enabled: rowView.row.recoverCommand.canExecute
                        onClicked: rowView.row.recoverCommand.execute()
                    }
                }
            }
        }
    }
}
