import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarnwick.Desktop
import Tarnwick.KeyVault.Desktop

// The Find tab: secrets by part of their name in every listed vault. Values are never shown; Copy
// puts one on the clipboard without showing it.
Item {
    id: view

    required property FindViewModel viewModel
    // A match was opened in the editor: the main window gives its row the keyboard.
    signal secretOpened(string vaultName, string secretName)
    // The search box, which the main window focuses for Ctrl+F and Vault > Find in all vaults.
    readonly property alias findText: findText

    // The row layout's columns, shared by the header and every row. The name, vault and region
    // columns give way down to their least widths in a narrow window; equal hints in the header and
    // the rows keep them aligned.
    readonly property var columnWidths: [-1, 260, 180, 212]
    readonly property var leastWidths: [80, 120, 90]

    ListPage {
        anchors.fill: parent
        anchors.margins: 12
        busy: view.viewModel.isSearching
        busyText: "Searching every vault..."
        error: view.viewModel.error ?? ""

        header: ColumnLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 10
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                TextField {
                    id: findText
                    objectName: "FindText"
                    Layout.fillWidth: true
                    placeholderText: "Part of a secret name, for example SecurityCheck or ConnectionStrings:Main"
                    text: view.viewModel.text
                    onTextEdited: view.viewModel.text = text
                    Keys.onReturnPressed: view.viewModel.searchCommand.execute()
                    Keys.onEnterPressed: view.viewModel.searchCommand.execute()
                }
                AccentButton {
                    objectName: "searchButton"
                    text: "Search"
                    enabled: view.viewModel.searchCommand.canExecute
                    onClicked: view.viewModel.searchCommand.execute()
                }
            }
            MutedLabel {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                font.pixelSize: 12
                text: "Searches secret names in every vault you can see. A : also matches --, as .NET configuration keys do. Leave it empty to list every secret. Values are never read."
            }
        }

        columns: [
            ColumnLabel {
                Layout.fillWidth: true
                Layout.minimumWidth: view.leastWidths[0]
                Layout.preferredWidth: view.leastWidths[0]
                text: "SECRET"
            },
            ColumnLabel {
                Layout.fillWidth: true
                Layout.minimumWidth: view.leastWidths[1]
                Layout.preferredWidth: view.columnWidths[1]
                Layout.maximumWidth: view.columnWidths[1]
                text: "VAULT"
            },
            ColumnLabel {
                Layout.fillWidth: true
                Layout.minimumWidth: view.leastWidths[2]
                Layout.preferredWidth: view.columnWidths[2]
                Layout.maximumWidth: view.columnWidths[2]
                text: "REGION"
            },
            Item {
                Layout.preferredWidth: view.columnWidths[3]
            }
        ]

        footer: [
            MutedLabel {
                objectName: "problemsText"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                visible: (view.viewModel.problems ?? "") !== ""
                text: view.viewModel.problems ?? ""
                HoverHandler {
                    id: problemsHover
                }
                ToolTip.visible: problemsHover.hovered
                ToolTip.text: view.viewModel.problemsDetail ?? ""
            },
            StatusNote {
                objectName: "statusNote"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: view.viewModel.status ?? ""
            },
            MutedLabel {
                objectName: "summaryText"
                Layout.fillWidth: true
                visible: (view.viewModel.summary ?? "") !== ""
                text: view.viewModel.summary ?? ""
            }
        ]

        // Up and Down move between the matches; Tab goes on to the buttons of the current one.
        RowList {
            objectName: "resultList"
            anchors.fill: parent
            visible: !view.viewModel.isSearching
            model: view.viewModel.results
            // A row's delegate holds no state of its own, so a pooled one can take another
            // row; rows are made for what shows, not for a band around it, so the end of a
            // search makes only the rows in view.
            reuseItems: true
            cacheBuffer: 0

            // The "row" class (a line at its bottom, lit under the pointer) drawn with plain
            // items, as the editor's rows are: a control per row costs the frame that shows
            // a search's rows.
            delegate: Item {
                id: rowView

                required property FindRowViewModel row

                width: ListView.view.width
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
                RowLayout {
                    id: rowContent
                    x: 12
                    y: 6
                    width: parent.width - 24
                    spacing: 12
                    Label {
                        id: nameLabel
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        Layout.minimumWidth: 80
                        Layout.preferredWidth: 80
                        Layout.alignment: Qt.AlignVCenter
                        elide: Text.ElideRight
                        text: rowView.row.secretName
                        // The tool tip is made when the pointer comes, not with every row.
                        HoverHandler {
                            onHoveredChanged: {
                                if (hovered)
                                    nameLabel.ToolTip.show(rowView.row.secretName);
                                else
                                    nameLabel.ToolTip.hide();
                            }
                        }
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        Layout.minimumWidth: 120
                        Layout.preferredWidth: 260
                        Layout.maximumWidth: 260
                        Layout.alignment: Qt.AlignVCenter
                        elide: Text.ElideRight
                        text: rowView.row.vaultName
                    }
                    MutedLabel {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 90
                        Layout.preferredWidth: 180
                        Layout.maximumWidth: 180
                        Layout.alignment: Qt.AlignVCenter
                        elide: Text.ElideRight
                        text: rowView.row.region
                    }
                    Row {
                        Layout.preferredWidth: 212
                        Layout.alignment: Qt.AlignVCenter
                        spacing: 6
                        SmallButton {
                            objectName: "openButton"
                            activeFocusOnTab: rowView.ListView.isCurrentItem || activeFocus
                            text: "Open"
                            enabled: rowView.row.openCommand.canExecute
                            onClicked: {
                                const vaultName = rowView.row.vaultName;
                                const secretName = rowView.row.secretName;
                                rowView.row.openCommand.execute();
                                view.secretOpened(vaultName, secretName);
                            }
                            tip: "Open the vault in the editor, filtered to this secret"
                        }
                        SmallButton {
                            objectName: "copyButton"
                            activeFocusOnTab: rowView.ListView.isCurrentItem || activeFocus
                            text: "Copy"
                            enabled: rowView.row.copyValueCommand.canExecute
                            onClicked: rowView.row.copyValueCommand.execute()
                            tip: "Copy the value without showing it"
                        }
                        SmallButton {
                            objectName: "historyButton"
                            activeFocusOnTab: rowView.ListView.isCurrentItem || activeFocus
                            text: "History"
                            enabled: rowView.row.showHistoryCommand.canExecute
                            onClicked: rowView.row.showHistoryCommand.execute()
                        }
                    }
                }
            }
        }
    }
}
