pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarnwick.Desktop
import Tarnwick.KeyVault.Desktop

// The application's main window: menu, header with the account, status bar, and the sign-in
// panel or the vault list with the editor. The Find, Compare, Rules check and Apps tabs and the
// assistant dock take their places here as those screens land.
TarnwickWindow {
    id: window

    required property MainViewModel viewModel
    required property MainWindowActions actions

    readonly property AccountViewModel account: viewModel.account
    readonly property VaultListViewModel vaults: viewModel.vaults

    title: "Tarnwick Key Vault"
    width: 1280
    height: 780
    minimumWidth: 720
    minimumHeight: 420

    Component.onCompleted: {
        x = Screen.virtualX + (Screen.width - width) / 2;
        y = Screen.virtualY + (Screen.height - height) / 2;
    }

    // A minimised window shows no values: the open editor and every history window forget them.
    onVisibilityChanged: function (visibility) {
        if (visibility === Window.Minimized)
            window.viewModel.hideValues();
    }

    // Ctrl+F (or Cmd+F) with any other modifiers: the box to search in on the tab on show. Signed
    // out, the key is left to others.
    Shortcut {
        objectName: "findShortcut"
        sequences: ["Ctrl+F", "Ctrl+Shift+F", "Ctrl+Alt+F", "Ctrl+Shift+Alt+F"]
        enabled: window.account.isSignedIn
        onActivated: window.actions.focusBox(window, window.actions.findBoxName())
    }

    header: HeaderBar {
        GridLayout {
            anchors.fill: parent
            columns: 3
            columnSpacing: 12

            MenuBar {
                id: menuBar

                objectName: "menuBar"
                background: Item {}

                Menu {
                    title: "File"
                    Action {
                        objectName: "settingsAction"
                        text: "Settings..."
                        onTriggered: window.actions.showSettings(window)
                    }
                    MenuSeparator {}
                    Action {
                        objectName: "exitAction"
                        text: "Exit"
                        onTriggered: window.close()
                    }
                }
                Menu {
                    title: "Vault"
                    Action {
                        objectName: "refreshAction"
                        text: "Refresh"
                        shortcut: "F5"
                        enabled: window.viewModel.refreshCurrentCommand.canExecute
                        onTriggered: window.viewModel.refreshCurrentCommand.execute()
                    }
                    MenuSeparator {}
                    Action {
                        objectName: "addSecretAction"
                        text: "Add secret..."
                        enabled: window.viewModel.addSecretCommand.canExecute
                        onTriggered: window.viewModel.addSecretCommand.execute()
                    }
                    Action {
                        objectName: "showDeletedAction"
                        text: "Deleted secrets"
                        enabled: window.viewModel.showDeletedCommand.canExecute
                        onTriggered: window.viewModel.showDeletedCommand.execute()
                    }
                }
                Menu {
                    title: "Help"
                    Action {
                        objectName: "helpAction"
                        text: "Tarnwick Key Vault help"
                        onTriggered: Qt.openUrlExternally(window.actions.helpAddress)
                    }
                    Action {
                        objectName: "aboutAction"
                        text: "About Tarnwick Key Vault"
                        onTriggered: window.actions.showAbout(window)
                    }
                }
            }

            // A sign-in error while signed out shows in the sign-in panel instead. The cell keeps
            // its width when the text is hidden, so the account stays at the right edge.
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ErrorLabel {
                    objectName: "headerError"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignRight
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    visible: window.account.isSignedIn && window.account.error !== null
                    text: window.account.error ?? ""
                }
            }

            AccountMenu {
                objectName: "accountArea"
                Layout.alignment: Qt.AlignVCenter
                account: window.account
                onSettingsClicked: window.actions.showSettings(window)
            }
        }
    }

    footer: StatusBar {
        objectName: "statusBar"
    }

    Item {
        anchors.fill: parent

        Item {
            objectName: "signInArea"
            anchors.fill: parent
            visible: !window.account.isSignedIn

            SignInPanel {
                objectName: "signInPanel"
                anchors.fill: parent
                account: window.account
            }
        }

        RowLayout {
            objectName: "vaultsTab"
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            spacing: 0
            visible: window.account.isSignedIn

            ColumnLayout {
                Layout.preferredWidth: 300
                Layout.maximumWidth: 300
                Layout.fillHeight: true
                Layout.margins: 12
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    TextField {
                        objectName: "VaultFilter"
                        Layout.fillWidth: true
                        placeholderText: "Filter by name or region"
                        text: window.vaults.filter
                        onTextEdited: window.vaults.filter = text
                    }
                    Button {
                        objectName: "refreshButton"
                        text: "Refresh"
                        enabled: window.vaults.refreshCommand.canExecute
                        onClicked: window.vaults.refreshCommand.execute()
                    }
                }

                ErrorLabel {
                    objectName: "vaultsError"
                    Layout.fillWidth: true
                    visible: window.vaults.error !== null
                    text: window.vaults.error ?? ""
                }

                BusyNote {
                    objectName: "vaultsBusy"
                    Layout.fillWidth: true
                    text: "Finding your vaults..."
                    shown: window.vaults.isLoading && window.account.isSignedIn
                }

                ListView {
                    id: vaultList

                    objectName: "vaultList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: window.vaults.vaults
                    currentIndex: window.vaults.selectedIndex
                    keyNavigationEnabled: false
                    reuseItems: true
                    highlightMoveDuration: 0
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}

                    Keys.onUpPressed: window.vaults.select(Math.max(0, window.vaults.selectedIndex - 1))
                    Keys.onDownPressed: window.vaults.select(Math.min(count - 1, window.vaults.selectedIndex + 1))

                    delegate: ItemDelegate {
                        id: line

                        required property VaultItemViewModel item
                        required property int index

                        objectName: "vault:" + item.name
                        width: ListView.view.width
                        highlighted: ListView.isCurrentItem
                        topPadding: 2
                        bottomPadding: 2
                        background: Rectangle {
                            color: line.highlighted ? Theme.accent : line.hovered ? Theme.chromeMediumLow : Theme.transparent
                        }
                        onClicked: {
                            line.ListView.view.forceActiveFocus();
                            window.vaults.select(index);
                        }

                        contentItem: Column {
                            spacing: 2
                            topPadding: 2
                            bottomPadding: 2

                            Label {
                                textFormat: Text.PlainText
                                width: parent.width
                                text: line.item.name
                                font.weight: 600
                                elide: Text.ElideRight
                                color: line.highlighted ? Theme.accentText : Theme.foreground
                            }
                            MutedLabel {
                                width: parent.width
                                text: line.item.description
                                font.pixelSize: 12
                                elide: Text.ElideRight
                                color: line.highlighted ? Theme.accentText : Theme.baseMedium
                            }
                        }
                    }
                }

                MutedLabel {
                    objectName: "vaultsSummary"
                    Layout.fillWidth: true
                    text: window.vaults.summary
                }
            }

            Item {
                objectName: "editorArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 12

                MutedLabel {
                    objectName: "pickVault"
                    anchors.centerIn: parent
                    visible: !window.viewModel.hasEditor
                    text: "Pick a vault to open it."
                }

                // One view per editor: a new editor (another vault) gets a view of its own.
                Loader {
                    id: editorView
                    objectName: "editorView"
                    anchors.fill: parent

                    property VaultEditorViewModel editor: window.viewModel.editor

                    onEditorChanged: {
                        if (editor)
                            setSource(Qt.resolvedUrl("VaultEditorView.qml"), {viewModel: editor});
                        else
                            setSource("");
                    }
                    Component.onCompleted: {
                        if (editor)
                            setSource(Qt.resolvedUrl("VaultEditorView.qml"), {viewModel: editor});
                    }
                }
            }
        }
    }
}
