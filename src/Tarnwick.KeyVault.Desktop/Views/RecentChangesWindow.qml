import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarnwick.Desktop
import Tarnwick.KeyVault.Desktop

// A vault's successful secret changes from its audit logs, newest first. No value is ever read.
TarnwickWindow {
    id: window

    required property RecentChangesViewModel viewModel

    // The row layout's columns, shared by the header and every row.
    readonly property var columnWidths: [140, -1, 150, 240, 80]

    title: viewModel.title
    width: 1000
    height: 600
    minimumWidth: 680
    minimumHeight: 320
    firstFocus: changeList

    ListPage {
        anchors.fill: parent
        anchors.margins: 16
        busy: window.viewModel.isLoading
        busyText: "Reading the audit logs. This can take a moment."
        error: window.viewModel.error ?? ""

        header: ColumnLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 10
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Column {
                    Layout.fillWidth: true
                    spacing: 2
                    HeadingLabel {
                        width: parent.width
                        text: "Recent changes"
                    }
                    MutedLabel {
                        objectName: "vaultNameText"
                        text: window.viewModel.vaultName
                    }
                }
                ComboBox {
                    objectName: "daysBox"
                    Layout.alignment: Qt.AlignTop
                    Layout.minimumWidth: 150
                    model: window.viewModel.dayNames
                    currentIndex: window.viewModel.daysIndex
                    onActivated: index => window.viewModel.daysIndex = index
                }
                Button {
                    objectName: "refreshButton"
                    Layout.alignment: Qt.AlignTop
                    text: "Refresh"
                    enabled: window.viewModel.refreshCommand.canExecute
                    onClicked: window.viewModel.refreshCommand.execute()
                }
            }
            TextField {
                objectName: "filterBox"
                Layout.fillWidth: true
                placeholderText: "Filter by secret or who"
                text: window.viewModel.filter
                onTextEdited: window.viewModel.filter = text
            }
            MutedLabel {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                font.pixelSize: 12
                text: "Every successful change to a secret in this vault, newest first, from its audit logs in Log Analytics. Values are never shown."
            }
        }

        columns: [
            ColumnLabel {
                Layout.preferredWidth: window.columnWidths[0]
                text: "WHEN"
            },
            ColumnLabel {
                Layout.fillWidth: true
                text: "SECRET"
            },
            ColumnLabel {
                Layout.preferredWidth: window.columnWidths[2]
                text: "CHANGE"
            },
            ColumnLabel {
                Layout.preferredWidth: window.columnWidths[3]
                text: "WHO"
            },
            Item {
                Layout.preferredWidth: window.columnWidths[4]
            }
        ]

        footer: MutedLabel {
            objectName: "summaryText"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            visible: window.viewModel.summary !== null
            text: window.viewModel.summary ?? ""
        }

        // Up and Down move between the changes; Tab goes on to the current one's History.
        RowList {
            id: changeList
            objectName: "changeList"
            anchors.fill: parent
            model: window.viewModel.changes

            delegate: ListRow {
                id: rowView

                required property ChangeRowViewModel row

                width: ListView.view.width
                RowLayout {
                    width: parent.width
                    spacing: 12
                    MutedLabel {
                        Layout.preferredWidth: 140
                        Layout.alignment: Qt.AlignVCenter
                        text: rowView.row.when
                    }
                    Label {
                        textFormat: Text.PlainText
                        id: nameText
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        elide: Text.ElideRight
                        text: rowView.row.secretName
                        HoverHandler {
                            id: nameHover
                        }
                        ToolTip.visible: nameHover.hovered
                        ToolTip.text: rowView.row.secretName
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.preferredWidth: 150
                        Layout.alignment: Qt.AlignVCenter
                        elide: Text.ElideRight
                        text: rowView.row.change
                    }
                    MutedLabel {
                        Layout.preferredWidth: 240
                        Layout.alignment: Qt.AlignVCenter
                        elide: Text.ElideRight
                        text: rowView.row.who
                        HoverHandler {
                            id: whoHover
                        }
                        ToolTip.visible: whoHover.hovered
                        ToolTip.text: rowView.row.who
                    }
                    Item {
                        Layout.preferredWidth: 80
                        Layout.preferredHeight: historyLink.implicitHeight
                        CommandLink {
                            id: historyLink
                            objectName: "historyLink"
                            activeFocusOnTab: rowView.ListView.isCurrentItem || activeFocus
                            anchors.verticalCenter: parent.verticalCenter
                            text: "History"
                            command: rowView.row.showHistoryCommand
                        }
                    }
                }
            }
        }
    }
}
