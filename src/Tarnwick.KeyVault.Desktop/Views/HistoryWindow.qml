import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarnwick.Desktop
import Tarnwick.KeyVault.Desktop

// One secret's versions, newest first, with a value shown on request and the roll back. Closing
// the window forgets every shown value.
TarnwickWindow {
    id: window

    required property HistoryViewModel viewModel

    // The row layout's columns, shared by the header and every row. Below the full width the
    // version and who columns give way down to their least widths, so that the buttons stay
    // whole in the smallest window.
    readonly property var columnWidths: [320, 130, 72, -1, 220, 150]
    readonly property var leastWidths: [120, 130, 72, 80, 80, 150]

    title: viewModel.title
    width: 1100
    height: 600
    minimumWidth: 760
    minimumHeight: 360
    firstFocus: list

    onVisibleChanged: {
        if (!visible)
            window.viewModel.close();
    }

    ListPage {
        anchors.fill: parent
        anchors.margins: 16
        busy: window.viewModel.isLoading
        busyText: "Reading the versions..."
        error: window.viewModel.error ?? ""

        header: ColumnLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 10
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 16
                Column {
                    Layout.fillWidth: true
                    spacing: 2
                    HeadingLabel {
                        objectName: "secretNameText"
                        width: parent.width
                        text: window.viewModel.secretName
                    }
                    MutedLabel {
                        objectName: "vaultNameText"
                        text: window.viewModel.vaultName
                    }
                }
                Switch {
                    objectName: "showWhoSwitch"
                    Layout.alignment: Qt.AlignTop
                    text: "Show who"
                    checked: window.viewModel.showWho
                    onToggled: window.viewModel.showWho = checked
                }
                Button {
                    objectName: "refreshButton"
                    Layout.alignment: Qt.AlignTop
                    text: "Refresh"
                    enabled: window.viewModel.refreshCommand.canExecute
                    onClicked: window.viewModel.refreshCommand.execute()
                }
            }
            MutedLabel {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                font.pixelSize: 12
                text: "Newest first. The same letter means the same value; off is disabled and ? is not readable. Who comes from the vault's audit logs in Log Analytics, where they are sent."
            }
        }

        columns: [
            ColumnLabel {
                Layout.fillWidth: true
                Layout.minimumWidth: window.leastWidths[0]
                Layout.maximumWidth: window.columnWidths[0]
                Layout.preferredWidth: window.columnWidths[0]
                text: "VERSION"
            },
            ColumnLabel {
                Layout.preferredWidth: window.columnWidths[1]
                text: "CREATED"
            },
            ColumnLabel {
                Layout.preferredWidth: window.columnWidths[2]
                text: "STATE"
            },
            ColumnLabel {
                Layout.fillWidth: true
                Layout.minimumWidth: window.leastWidths[3]
                Layout.preferredWidth: window.leastWidths[3]
                text: "VALUE"
            },
            ColumnLabel {
                Layout.fillWidth: true
                Layout.minimumWidth: window.leastWidths[4]
                Layout.maximumWidth: window.columnWidths[4]
                Layout.preferredWidth: window.columnWidths[4]
                text: "WHO"
            },
            Item {
                Layout.preferredWidth: window.columnWidths[5]
            }
        ]

        footer: [
            MutedLabel {
                objectName: "noteText"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                visible: window.viewModel.note !== null
                text: window.viewModel.note ?? ""
            },
            Label {
                textFormat: Text.PlainText
                objectName: "statusText"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                visible: window.viewModel.status !== null
                text: window.viewModel.status ?? ""
            }
        ]

        // Up and Down move between the versions; Tab goes on to the current one's buttons.
        RowList {
            id: list
            objectName: "versionList"
            anchors.fill: parent
            model: window.viewModel.versions

            delegate: ListRow {
                id: rowView

                required property VersionRowViewModel row

                width: ListView.view.width
                RowLayout {
                    width: parent.width
                    spacing: 12

                    Row {
                        id: versionCell
                        Layout.fillWidth: true
                        Layout.minimumWidth: 120
                        Layout.maximumWidth: 320
                        Layout.preferredWidth: 320
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 4
                        spacing: 8
                        ValueLabel {
                            id: versionText
                            width: Math.min(implicitWidth, 250,
                                            versionCell.width - (currentTag.visible ? currentTag.width + versionCell.spacing : 0))
                            font.pixelSize: 12
                            elide: Text.ElideRight
                            text: rowView.row.version
                            ToolTip.visible: versionHover.hovered
                            ToolTip.text: rowView.row.version
                            HoverHandler {
                                id: versionHover
                            }
                        }
                        Tag {
                            id: currentTag
                            objectName: "currentTag"
                            visible: rowView.row.isCurrent
                            text: "current"
                        }
                    }
                    MutedLabel {
                        Layout.preferredWidth: 130
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 4
                        text: rowView.row.created
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.preferredWidth: 72
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 4
                        text: rowView.row.stateText
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 80
                        Layout.preferredWidth: 80
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 4
                        spacing: 10
                        Label {
                            textFormat: Text.PlainText
                            objectName: "letterText"
                            Layout.minimumWidth: 24
                            Layout.alignment: Qt.AlignTop
                            font.weight: 600
                            text: rowView.row.letter
                        }
                        MutedLabel {
                            Layout.alignment: Qt.AlignTop
                            visible: rowView.row.isReading
                            text: "Reading..."
                        }
                        SelectableLabel {
                            objectName: "valueText"
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            value: true
                            wrapMode: TextEdit.WrapAnywhere
                            visible: rowView.row.isShown
                            text: rowView.row.value ?? ""
                        }
                        MutedLabel {
                            Layout.alignment: Qt.AlignTop
                            visible: rowView.row.isUnavailable
                            text: rowView.row.unavailableText ?? ""
                        }
                        Item {
                            Layout.fillWidth: !rowView.row.isShown
                        }
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        Layout.minimumWidth: 80
                        Layout.maximumWidth: 220
                        Layout.preferredWidth: 220
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 4
                        elide: Text.ElideRight
                        text: rowView.row.who
                        ToolTip.visible: whoHover.hovered && text.length > 0
                        ToolTip.text: rowView.row.who
                        HoverHandler {
                            id: whoHover
                        }
                    }
                    Row {
                        Layout.preferredWidth: 150
                        Layout.alignment: Qt.AlignTop
                        spacing: 6
                        SmallButton {
                            objectName: "eyeButton"
                            activeFocusOnTab: rowView.ListView.isCurrentItem || activeFocus
                            text: rowView.row.eyeText
                            enabled: rowView.row.toggleValueCommand.canExecute
                            onClicked: rowView.row.toggleValueCommand.execute()
                        }
                        SmallButton {
                            objectName: "rollBackButton"
                            activeFocusOnTab: rowView.ListView.isCurrentItem || activeFocus
                            visible: rowView.row.canRollBack
                            text: "Roll back"
                            enabled: rowView.row.rollBackCommand.canExecute
                            onClicked: rowView.row.rollBackCommand.execute()
                        }
                    }
                }
            }
        }
    }
}
