pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarnwick.Desktop
import Tarnwick.KeyVault.Desktop

// The Apps tab: the tenant's web and function apps, one entry per site with a restart button
// for production and for each slot, and each entry's last restart outcome.
Item {
    id: view

    required property AppsViewModel viewModel

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 0

        ColumnLayout {
            // A layout inside a layout fills the height by default; only the list may.
            Layout.fillHeight: false
            Layout.fillWidth: true
            Layout.bottomMargin: 10
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                TextField {
                    objectName: "AppFilter"
                    Layout.fillWidth: true
                    placeholderText: "Filter by name, slot, group or region"
                    text: view.viewModel.filter
                    onTextEdited: view.viewModel.filter = text
                }
                Button {
                    objectName: "refreshButton"
                    text: "Refresh"
                    enabled: view.viewModel.refreshCommand.canExecute
                    onClicked: view.viewModel.refreshCommand.execute()
                }
            }

            MutedLabel {
                Layout.fillWidth: true
                font.pixelSize: 12
                wrapMode: Text.Wrap
                text: "Restart asks Yes or No, then waits up to 3 minutes for the app's health check path and reports the status code and time. Only the status code is kept, never the page."
            }

            ErrorLabel {
                objectName: "appsError"
                Layout.fillWidth: true
                text: view.viewModel.error ?? ""
            }

            BusyNote {
                objectName: "appsBusy"
                Layout.fillWidth: true
                text: "Finding your apps..."
                shown: view.viewModel.isLoading
            }
        }

        // Up and Down move between the apps; Tab goes on to the current one's restart buttons.
        RowList {
            objectName: "appList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: view.viewModel.apps

            // A hidden list lets go of replaced entries only when it is next shown, after their
            // objects are gone: their bindings read null meanwhile.
            delegate: ListRow {
                id: entry

                required property AppGroupViewModel group

                objectName: "app:" + (group?.name ?? "")
                width: ListView.view.width

                RowLayout {
                    width: parent.width
                    spacing: 12

                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        spacing: 2

                        Label {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: entry.group?.name ?? ""
                            font.weight: 600
                            elide: Text.ElideRight
                        }
                        MutedLabel {
                            objectName: "description"
                            Layout.fillWidth: true
                            font.pixelSize: 12
                            // The slot names matter more than one line: a crowded row wraps them.
                            wrapMode: Text.Wrap
                            text: entry.group?.description ?? ""
                        }
                        MutedLabel {
                            objectName: "placement"
                            Layout.fillWidth: true
                            font.pixelSize: 12
                            elide: Text.ElideRight
                            text: entry.group?.placement ?? ""
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "result"
                            Layout.fillWidth: true
                            Layout.topMargin: 4
                            wrapMode: Text.Wrap
                            visible: (entry.group?.result ?? null) !== null
                            text: entry.group?.result ?? ""
                            color: entry.group?.resultIsError ? Theme.errorText : Theme.foreground
                        }
                        BusyNote {
                            objectName: "restartBusy"
                            Layout.fillWidth: true
                            Layout.topMargin: 4
                            shown: entry.group?.isRestarting ?? false
                        }
                    }

                    Row {
                        objectName: "targets"
                        Layout.alignment: Qt.AlignTop
                        spacing: 6
                        enabled: !(entry.group?.isRestarting ?? true)

                        Repeater {
                            model: entry.group?.targets ?? null

                            delegate: SmallButton {
                                required property RestartTargetViewModel target

                                objectName: "restart:" + (target?.label ?? "")
                                activeFocusOnTab: entry.ListView.isCurrentItem || activeFocus
                                text: target?.buttonText ?? ""
                                enabled: target?.restartCommand.canExecute ?? false
                                onClicked: target?.restartCommand.execute()
                                tip: target?.tip ?? ""
                            }
                        }
                    }
                }
            }
        }

        MutedLabel {
            objectName: "appsSummary"
            Layout.fillWidth: true
            Layout.topMargin: 10
            text: view.viewModel.summary
        }
    }
}
