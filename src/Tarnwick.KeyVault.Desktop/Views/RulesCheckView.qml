import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarnwick.Desktop
import Tarnwick.KeyVault.Desktop

// The Rules check tab: the ticked vaults against the rules file of the settings. Values are
// checked inside Tarnwick and never shown.
Item {
    id: view

    required property RulesCheckViewModel viewModel
    // A problem's secret was opened in the editor: the main window gives its row the keyboard.
    signal secretOpened(string vaultName, string secretName)
    // Where the problem sentence would be left less than a readable width beside the narrowed
    // vault and secret columns, those two stand above it.
    readonly property bool stacked: problemList.width < 600

    RowLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 260 - 12
            Layout.maximumWidth: 260 - 12
            // The rest of the tab gives way first: in the smallest window the names stay readable.
            Layout.minimumWidth: 180
            Layout.fillHeight: true
            Layout.rightMargin: 12
            spacing: 0

            ColumnLabel {
                Layout.bottomMargin: 6
                text: "VAULTS"
            }
            RowList {
                objectName: "choiceList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                model: view.viewModel.choices

                delegate: VaultTick {}
            }
            AccentButton {
                objectName: "checkButton"
                Layout.fillWidth: true
                Layout.topMargin: 10
                text: "Check"
                enabled: view.viewModel.checkCommand.canExecute
                onClicked: view.viewModel.checkCommand.execute()
            }
        }

        ListPage {
            Layout.fillWidth: true
            Layout.fillHeight: true
            busy: view.viewModel.isChecking
            busyText: "Checking..."
            error: view.viewModel.error ?? ""

            header: ColumnLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 10
                spacing: 6
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    MutedLabel {
                        Layout.alignment: Qt.AlignTop
                        text: "Rules file:"
                    }
                    SelectableLabel {
                        objectName: "rulesFileText"
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: view.viewModel.rulesFileText
                    }
                }
                MutedLabel {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    text: "Lists every required secret that is missing and every value that breaks an allowed or pattern rule. Values are checked inside Tarnwick and never shown."
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "summaryText"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    font.weight: 600
                    visible: view.viewModel.summary !== null
                    text: view.viewModel.summary ?? ""
                }
            }

            columns: [
                // The vault and secret columns narrow (to 100 and 120) before the tick list does.
                ColumnLabel {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 100
                    Layout.preferredWidth: 220
                    Layout.maximumWidth: 220
                    text: "VAULT"
                },
                ColumnLabel {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 120
                    Layout.preferredWidth: 260
                    Layout.maximumWidth: 260
                    text: "SECRET"
                },
                ColumnLabel {
                    Layout.fillWidth: true
                    visible: !view.stacked
                    text: "PROBLEM"
                },
                Item {
                    Layout.preferredWidth: 80
                }
            ]

            // Up and Down move between the problems; Tab goes on to the current one's Open.
            RowList {
                id: problemList
                objectName: "problemList"
                anchors.fill: parent
                model: view.viewModel.problems

                delegate: ListRow {
                    id: rowView

                    required property RuleProblemViewModel row
                    // As the headings above decide.
                    readonly property bool stacked: ListView.view.width < 600

                    width: ListView.view.width
                    GridLayout {
                        width: parent.width
                        columnSpacing: 12
                        rowSpacing: 4
                        Label {
                            textFormat: Text.PlainText
                            objectName: "vaultText"
                            Layout.row: 0
                            Layout.column: 0
                            Layout.fillWidth: true
                            Layout.minimumWidth: 100
                            Layout.preferredWidth: 220
                            Layout.maximumWidth: 220
                            Layout.alignment: Qt.AlignVCenter
                            elide: Text.ElideRight
                            text: rowView.row.vaultName
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "secretText"
                            Layout.row: 0
                            Layout.column: 1
                            Layout.fillWidth: true
                            Layout.minimumWidth: 120
                            Layout.preferredWidth: 260
                            Layout.maximumWidth: 260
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
                            objectName: "messageText"
                            Layout.row: rowView.stacked ? 1 : 0
                            Layout.column: rowView.stacked ? 0 : 2
                            Layout.columnSpan: rowView.stacked ? 2 : 1
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignVCenter
                            wrapMode: Text.Wrap
                            color: rowView.row.notChecked ? Theme.baseMedium : Theme.foreground
                            text: rowView.row.message
                        }
                        SmallButton {
                            objectName: "openButton"
                            Layout.row: 0
                            Layout.column: rowView.stacked ? 2 : 3
                            Layout.rowSpan: rowView.stacked ? 2 : 1
                            Layout.preferredWidth: 80
                            Layout.alignment: Qt.AlignVCenter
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
                    }
                }
            }
        }
    }
}
