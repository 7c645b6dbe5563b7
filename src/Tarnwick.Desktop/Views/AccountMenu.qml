import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The account button of the main window's header and its menu. "Settings..." is the holding
// window's to answer, through settingsClicked.
Item {
    id: root

    required property AccountViewModel account
    // Where "Check for updates..." asks, as the application chose; none: the built-in address.
    property UpdateChecks updates: null

    signal settingsClicked()

    // Opens the update window over the window that holds the menu; outside a window, nothing.
    function openUpdate() {
        const host = root.Window.window;
        if (!host)
            return;
        const window = updateWindow.createObject(host, { transientParent: host });
        window.viewModel.checks = root.updates;
        window.visibleChanged.connect(function () {
            if (!window.visible)
                window.destroy();
        });
        window.show();
    }

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    Component {
        id: updateWindow
        UpdateWindow {
            viewModel: UpdateViewModel {}
        }
    }

    AccountButton {
        id: button

        objectName: "accountButton"
        anchors.centerIn: parent
        highlighted: root.account.isSignedIn
        Accessible.name: "Account"
        ToolTip.visible: hovered && !menu.visible
        ToolTip.text: root.account.accountText
        ToolTip.delay: 600
        onClicked: menu.open()
        // F10 and Alt are the window's; Enter, Space and Down open the menu from the keyboard.
        Keys.onReturnPressed: menu.open()
        Keys.onEnterPressed: menu.open()
        Keys.onDownPressed: menu.open()

        contentItem: Item {
            implicitWidth: 34
            implicitHeight: 34
            PathIcon {
                objectName: "personIcon"
                anchors.centerIn: parent
                width: 16
                height: 16
                visible: !root.account.hasPhoto
                icon: Icons.person
                color: button.highlighted ? Theme.accentText : Theme.foreground
            }
            RoundPhoto {
                objectName: "photo"
                anchors.fill: parent
                visible: root.account.hasPhoto
                bytes: root.account.photo
            }
        }

        // A popup of menu items rather than a Menu: items that do not apply take no room,
        // which a Menu's list does not manage for items hidden while it is closed.
        Popup {
            id: menu

            objectName: "accountMenu"
            x: button.width - width
            y: button.height
            // Wide enough for a whole user name and tenant id; past the widest a window can
            // sensibly hold, the lines elide and the details' tool tip shows them whole.
            width: Math.min(menu.widest, Math.max(260, Math.max(accountLabel.implicitWidth, tenantLabel.implicitWidth) + 16 + leftPadding + rightPadding))
            readonly property int widest: Math.min(640, (root.Window.window ? root.Window.window.width : 640) - 24)
            padding: 1
            // The menu takes the keyboard: arrows move between its items, Escape closes it.
            focus: true
            // Every opening starts on the first item: the items keep their focus while the menu
            // is closed, so a step from there would start one lower each time.
            onOpened: {
                const items = menu.pressables();
                if (items.length > 0)
                    items[0].forceActiveFocus(Qt.TabFocusReason);
            }
            // The keyboard goes back to the account button, where it came from.
            onClosed: button.forceActiveFocus(Qt.PopupFocusReason)
            background: Rectangle {
                color: Theme.background
                border.color: Theme.controlBorder
            }

            function pressables() {
                const all = [signInItem, cancelSignInItem, updateItem, settingsItem, signOutItem];
                const shown = [];
                for (let i = 0; i < all.length; ++i) {
                    if (all[i].visible && all[i].enabled)
                        shown.push(all[i]);
                }
                return shown;
            }

            // Enter presses the focused item as Space does.
            function pressFocused() {
                const focused = menu.pressables().find(item => item.activeFocus);
                if (focused)
                    focused.triggered();
            }

            // The next (step 1) or previous (step -1) item that can be pressed, round the ends.
            function moveFocus(step) {
                const items = menu.pressables();
                if (items.length === 0)
                    return;
                const at = items.findIndex(item => item.activeFocus);
                const next = at < 0 ? (step > 0 ? 0 : items.length - 1) : (at + step + items.length) % items.length;
                items[next].forceActiveFocus(Qt.TabFocusReason);
            }

            Column {
                width: menu.availableWidth
                Keys.onUpPressed: menu.moveFocus(-1)
                Keys.onDownPressed: menu.moveFocus(1)
                Keys.onReturnPressed: menu.pressFocused()
                Keys.onEnterPressed: menu.pressFocused()

                // The details are no button: the tool tip needs an enabled parent to see the pointer.
                Item {
                    objectName: "accountDetailsArea"
                    width: menu.availableWidth
                    height: details.height + 12
                    visible: root.account.isSignedIn
                    HoverHandler {
                        id: detailsHover
                    }
                    ToolTip.visible: detailsHover.hovered && (accountLabel.truncated || tenantLabel.truncated)
                    ToolTip.text: root.account.accountText + (root.account.tenantText !== null ? "\n" + root.account.tenantText : "")
                    ToolTip.delay: 600

                    // Who is signed in: shown, not pressed, in the disabled colours.
                    Column {
                        id: details
                        objectName: "accountDetails"
                        x: 8
                        y: 6
                        width: parent.width - 16
                        spacing: 2
                        enabled: false
                        Label {
                            textFormat: Text.PlainText
                            id: accountLabel
                            objectName: "accountLine"
                            width: parent.width
                            elide: Text.ElideRight
                            text: root.account.accountText
                            font.weight: Font.DemiBold
                        }
                        Label {
                            textFormat: Text.PlainText
                            id: tenantLabel
                            objectName: "tenantLine"
                            width: parent.width
                            elide: Text.ElideRight
                            visible: root.account.tenantText !== null
                            text: root.account.tenantText ?? ""
                            font.pixelSize: 12
                        }
                    }
                }
                MenuSeparator {
                    objectName: "detailsSeparator"
                    width: menu.availableWidth
                    visible: root.account.isSignedIn
                }
                MenuItem {
                    id: signInItem
                    objectName: "signInItem"
                    // The item under the keyboard shows as the one under the pointer does.
                    highlighted: activeFocus || hovered
                    width: menu.availableWidth
                    text: "Sign in"
                    visible: !root.account.isSignedIn
                    enabled: root.account.signInCommand.canExecute
                    onTriggered: {
                        menu.close();
                        root.account.signInCommand.execute();
                    }
                }
                MenuItem {
                    id: cancelSignInItem
                    objectName: "cancelSignInItem"
                    // The item under the keyboard shows as the one under the pointer does.
                    highlighted: activeFocus || hovered
                    width: menu.availableWidth
                    text: "Cancel sign in"
                    visible: root.account.isBusy
                    enabled: root.account.signInCancelCommand.canExecute
                    onTriggered: {
                        menu.close();
                        root.account.signInCancelCommand.execute();
                    }
                }
                MenuItem {
                    id: updateItem
                    objectName: "updateItem"
                    // The item under the keyboard shows as the one under the pointer does.
                    highlighted: activeFocus || hovered
                    width: menu.availableWidth
                    text: "Check for updates..."
                    onTriggered: {
                        menu.close();
                        root.openUpdate();
                    }
                }
                MenuItem {
                    id: settingsItem
                    objectName: "settingsItem"
                    // The item under the keyboard shows as the one under the pointer does.
                    highlighted: activeFocus || hovered
                    width: menu.availableWidth
                    text: "Settings..."
                    onTriggered: {
                        menu.close();
                        root.settingsClicked();
                    }
                }
                MenuItem {
                    id: signOutItem
                    objectName: "signOutItem"
                    // The item under the keyboard shows as the one under the pointer does.
                    highlighted: activeFocus || hovered
                    width: menu.availableWidth
                    text: "Sign out"
                    visible: root.account.isSignedIn
                    enabled: root.account.signOutCommand.canExecute
                    onTriggered: {
                        menu.close();
                        root.account.signOutCommand.execute();
                    }
                }
            }
        }
    }
}
