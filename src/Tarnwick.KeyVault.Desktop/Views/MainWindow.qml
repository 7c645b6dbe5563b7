pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarnwick.Desktop
import Tarnwick.KeyVault.Desktop

// The application's main window: menu, header with the account, status bar, and the sign-in
// panel or the five tabs, with the assistant dock at the right edge.
TarnwickWindow {
    id: window

    required property MainViewModel viewModel
    required property MainWindowActions actions
    required property UpdateChecks updates

    readonly property AccountViewModel account: viewModel.account
    readonly property VaultListViewModel vaults: viewModel.vaults

    title: "Tarnwick Key Vault"
    width: 1280
    height: 780
    // The smallest width at which every tab shows whole; the docked assistant adds its own
    // smallest width, so that opening it never squeezes the tabs below theirs.
    readonly property int contentMinimumWidth: 720
    minimumWidth: contentMinimumWidth + (assistantDock.visible && assistantDock.shownWidth > 0 ? AssistantDockWidth.smallest : 0)
    minimumHeight: 420

    // Where it first opens, clamped to the screen's available area, is the composition root's.

    // A minimised window shows no values: the open editor and every history window forget them.
    onVisibilityChanged: function (visibility) {
        if (visibility === Window.Minimized)
            window.viewModel.hideValues();
    }

    // Ctrl+F (or Cmd+F) with any other modifiers: the box to search in on the tab on show. Signed
    // out, the key is left to others.
    Shortcut {
        objectName: "findShortcut"
        sequences: ["Ctrl+F", "Ctrl+Shift+F", "Ctrl+Alt+F", "Ctrl+Shift+Alt+F", "Meta+F", "Meta+Shift+F", "Meta+Alt+F",
            "Meta+Shift+Alt+F"]
        enabled: window.account.isSignedIn
        onActivated: window.actions.focusBox(window, window.actions.findBoxName())
    }

    // F10 opens the first menu, as on other desktops.
    Shortcut {
        objectName: "menuShortcut"
        sequence: "F10"
        onActivated: {
            const first = menuBar.itemAt(0) as MenuBarItem;
            if (first)
                first.triggered();
        }
    }

    // A menu closed under the pointer (Escape while the pointer rests on its title) leaves its
    // title lit and the bar in its open mode: nothing unlights the title later, and the next
    // press on it, or its Alt key, closes instead of opening. Once the menus have settled
    // (another may open as one closes), pressing the lit title ends that mode; the keyboard
    // goes back to where it was.
    Timer {
        id: menuSettle
        interval: 0
        onTriggered: {
            for (let i = 0; i < menuBar.count; ++i) {
                if (menuBar.menuAt(i)?.visible)
                    return;
            }
            for (let i = 0; i < menuBar.count; ++i) {
                const title = menuBar.itemAt(i) as MenuBarItem;
                if (!title || !title.highlighted || menuBar.activeFocus)
                    continue;
                const focused = window.activeFocusItem;
                title.triggered();
                // A title the bar did not hold opens at the press instead: the second closes it.
                if (menuBar.menuAt(i)?.visible)
                    title.triggered();
                title.highlighted = false;
                if (focused)
                    focused.forceActiveFocus();
            }
        }
    }

    // The title of an open menu is lit, however the menu was opened.
    function lightMenuTitles() {
        for (let i = 0; i < menuBar.count; ++i) {
            const title = menuBar.itemAt(i) as MenuBarItem;
            if (title && menuBar.menuAt(i)?.visible)
                title.highlighted = true;
        }
    }

    function stepTab(from, step) {
        const next = from + step;
        if (next < 0 || next >= tabBar.count)
            return;
        tabBar.itemAt(next).forceActiveFocus(Qt.TabFocusReason);
        window.viewModel.selectedTab = next;
    }

    // A secret opened from Find or the Rules check: its row in the editor takes the keyboard. An
    // Open that found no vault to open leaves its tab on show (a problem whose vault matches no
    // ticked one), or shows the Vaults tab without it: the vault filter then takes the keyboard.
    function focusOpened(vaultName: string, secretName: string) {
        // The Vaults tab is the first.
        if (window.viewModel.selectedTab !== 0)
            return;
        const editor = editorView.item as VaultEditorView;
        if (editor && editor.viewModel.vaultName === vaultName)
            editor.focusSecret(secretName);
        else
            window.actions.focusBox(window, "VaultFilter");
    }

    // Signing in hides the sign-in panel, whose button held the keyboard, and signing out hides
    // the tabs; another account in place of the last closes the editor: a keyboard left in what
    // went, or nowhere, goes on to what shows instead, the vault filter or "Sign in with browser".
    // One held elsewhere (the dock, a menu) stays there.
    function keyboardAfterAccountChange() {
        const gone = window.account.isSignedIn ? signInArea : tabsArea;
        const focused = window.activeFocusItem;
        // The editor's view keeps the keyboard once its editor has gone, and shows nothing.
        let lost = !focused || focused === window.contentItem || (focused === editorView && !editorView.item);
        for (let at = focused; at && !lost; at = at.parent)
            lost = at === gone;
        if (!lost)
            return;
        if (window.account.isSignedIn)
            window.actions.focusBox(window, "VaultFilter");
        else
            signInPanel.focusSignIn();
    }
    // The window opens with the keyboard on what it shows first, in the same way.
    onFirstActivated: window.keyboardAfterAccountChange()
    // Once the panel or the tabs have been shown.
    Timer {
        id: keyboardAfterAccount
        interval: 0
        onTriggered: window.keyboardAfterAccountChange()
    }
    Connections {
        target: window.account
        function onIsSignedInChanged() {
            keyboardAfterAccount.restart();
        }
        function onAccountLeft() {
            keyboardAfterAccount.restart();
        }
    }

    function openFromList() {
        if (vaultList.count === 0)
            return;
        if (window.vaults.selectedIndex < 0)
            window.vaults.select(0);
        window.actions.focusBox(window, "SecretFilter");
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

                EntryMenu {
                    objectName: "fileMenu"
                    onOpened: window.lightMenuTitles()
                    onClosed: menuSettle.restart()
                    title: "&File"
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
                EntryMenu {
                    objectName: "vaultMenu"
                    onOpened: window.lightMenuTitles()
                    onClosed: menuSettle.restart()
                    title: "&Vault"
                    Action {
                        objectName: "refreshAction"
                        text: "Refresh"
                        shortcut: "F5"
                        enabled: window.viewModel.refreshCurrentCommand.canExecute
                        onTriggered: window.viewModel.refreshCurrentCommand.execute()
                    }
                    Action {
                        objectName: "findAction"
                        text: "Find in all vaults..."
                        onTriggered: window.actions.showFind(window)
                    }
                    MenuSeparator {}
                    Action {
                        objectName: "addSecretAction"
                        text: "Add secret..."
                        enabled: window.viewModel.addSecretCommand.canExecute
                        onTriggered: window.viewModel.addSecretCommand.execute()
                    }
                    Action {
                        objectName: "showChangesAction"
                        text: "Recent changes"
                        enabled: window.viewModel.showChangesCommand.canExecute
                        onTriggered: window.viewModel.showChangesCommand.execute()
                    }
                    Action {
                        objectName: "showDeletedAction"
                        text: "Deleted secrets"
                        enabled: window.viewModel.showDeletedCommand.canExecute
                        onTriggered: window.viewModel.showDeletedCommand.execute()
                    }
                }
                EntryMenu {
                    objectName: "viewMenu"
                    onOpened: window.lightMenuTitles()
                    onClosed: menuSettle.restart()
                    title: "Vi&ew"
                    Action {
                        objectName: "assistantAction"
                        text: "AI Assistant"
                        shortcut: "Ctrl+Shift+A"
                        onTriggered: window.viewModel.toggleAssistantCommand.execute()
                    }
                }
                EntryMenu {
                    objectName: "helpMenu"
                    onOpened: window.lightMenuTitles()
                    onClosed: menuSettle.restart()
                    title: "&Help"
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
                    visible: window.account.isSignedIn && text.length > 0
                    text: window.account.error ?? ""
                }
            }

            AccountMenu {
                objectName: "accountArea"
                Layout.alignment: Qt.AlignVCenter
                account: window.account
                updates: window.updates
                onSettingsClicked: window.actions.showSettings(window)
            }
        }
    }

    footer: StatusBar {
        objectName: "statusBar"
        toolItems: [
            StatusBarButton {
                objectName: "assistantToggle"
                checkable: true
                checked: window.viewModel.showAssistant
                // The click breaks the binding; the view model stays the one source.
                onToggled: {
                    window.viewModel.showAssistant = checked;
                    checked = Qt.binding(() => window.viewModel.showAssistant);
                }
                Accessible.name: "AI Assistant"
                ToolTip.visible: hovered
                ToolTip.text: "Ask about the vault, the secrets and the drift on show (Ctrl+Shift+A)"
                ToolTip.delay: 600
                contentItem: PathIcon {
                    implicitWidth: 14
                    implicitHeight: 14
                    icon: Icons.assistant
                    color: Theme.foreground
                }
            }
        ]
    }

    AssistantDock {
        id: assistantDock
        objectName: "assistantDock"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: visible ? shownWidth : 0
        roomKept: window.contentMinimumWidth
        assistant: window.viewModel.assistant
        visible: window.viewModel.showAssistant
    }

    Item {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: assistantDock.left

        Item {
            id: signInArea

            objectName: "signInArea"
            anchors.fill: parent
            visible: !window.account.isSignedIn

            SignInPanel {
                id: signInPanel

                objectName: "signInPanel"
                anchors.fill: parent
                account: window.account
            }
        }

        // The tabs. The bar's index follows the view model one way; a click writes it back, so a
        // change made in code (Find in all vaults...) moves the bar too.
        ColumnLayout {
            id: tabsArea

            objectName: "tabs"
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            spacing: 0
            visible: window.account.isSignedIn

            TabBar {
                id: tabBar

                objectName: "tabBar"
                Layout.fillWidth: true
                currentIndex: window.viewModel.selectedTab

                Repeater {
                    model: ["Vaults", "Find", "Compare", "Rules check", "Apps"]

                    TabHeader {
                        required property string modelData
                        required property int index

                        objectName: "tab:" + modelData
                        text: modelData
                        width: implicitWidth
                        onClicked: window.viewModel.selectedTab = index
                        // Left and Right switch the page with the header and take the focus along;
                        // left to the bar, they would move its selection alone.
                        Keys.onLeftPressed: window.stepTab(index, -1)
                        Keys.onRightPressed: window.stepTab(index, 1)
                    }
                }
            }

            StackLayout {
                objectName: "tabPages"
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: window.viewModel.selectedTab

                RowLayout {
                    objectName: "vaultsTab"
                    spacing: 0

                    // The vault column is 300 wide with its margins.
                    ColumnLayout {
                        Layout.preferredWidth: 276
                        Layout.maximumWidth: 276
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
                                // Down moves into the list, onto the first vault when none is open.
                                Keys.onDownPressed: {
                                    if (vaultList.count === 0)
                                        return;
                                    vaultList.forceActiveFocus(Qt.TabFocusReason);
                                    if (window.vaults.selectedIndex < 0)
                                        window.vaults.select(0);
                                }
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

                            // In the Tab order, with a visible frame while it has the keyboard.
                            activeFocusOnTab: true
                            Keys.onUpPressed: window.vaults.select(Math.max(0, window.vaults.selectedIndex - 1))
                            Keys.onDownPressed: window.vaults.select(Math.min(count - 1, window.vaults.selectedIndex + 1))
                            // Enter (or Space) opens the vault under the keyboard and moves on into its editor.
                            Keys.onReturnPressed: window.openFromList()
                            Keys.onEnterPressed: window.openFromList()
                            Keys.onSpacePressed: window.openFromList()

                            Rectangle {
                                objectName: "vaultListFocus"
                                anchors.fill: parent
                                z: 1
                                color: Theme.transparent
                                border.color: Theme.focusOutline
                                border.width: 2
                                visible: vaultList.activeFocus
                            }

                            delegate: ItemDelegate {
                                id: line

                                // A hidden list lets go of replaced lines only when it is next shown,
                                // after the lines' objects are gone: their texts read null meanwhile.
                                required property VaultItemViewModel item
                                required property int index

                                objectName: "vault:" + (item?.name ?? "")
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
                                        text: line.item?.name ?? ""
                                        font.weight: 600
                                        elide: Text.ElideRight
                                        color: line.highlighted ? Theme.accentText : Theme.foreground
                                    }
                                    MutedLabel {
                                        width: parent.width
                                        text: line.item?.description ?? ""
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

                // The other screens replace these as they land.
                FindView {
                    objectName: "findTab"
                    viewModel: window.viewModel.find
                    onSecretOpened: function (vaultName, secretName) {
                        window.focusOpened(vaultName, secretName);
                    }
                }
                CompareView {
                    objectName: "compareTab"
                    viewModel: window.viewModel.compare
                }
                RulesCheckView {
                    objectName: "rulesCheckTab"
                    viewModel: window.viewModel.rulesCheck
                    onSecretOpened: function (vaultName, secretName) {
                        window.focusOpened(vaultName, secretName);
                    }
                }
                AppsView {
                    objectName: "appsTab"
                    viewModel: window.viewModel.apps
                }
            }
        }
    }
}
