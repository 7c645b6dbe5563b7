import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The account button of the main window's header and its menu. "Settings..." is the holding
// window's to answer, through settingsClicked.
Item {
    id: root

    required property AccountViewModel account

    signal settingsClicked()

    // Opens the update window over the window that holds the menu; outside a window, nothing.
    function openUpdate() {
        const host = root.Window.window;
        if (!host)
            return;
        const window = updateWindow.createObject(host, { transientParent: host });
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
            width: 260
            padding: 1
            background: Rectangle {
                color: Theme.background
                border.color: Theme.controlBorder
            }

            contentItem: Column {
                MenuItem {
                    objectName: "accountDetails"
                    width: menu.availableWidth
                    enabled: false
                    visible: root.account.isSignedIn
                    contentItem: Column {
                        spacing: 2
                        Label {
                            textFormat: Text.PlainText
                            width: parent.width
                            elide: Text.ElideRight
                            text: root.account.accountText
                            font.weight: Font.DemiBold
                        }
                        Label {
                            textFormat: Text.PlainText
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
                    objectName: "signInItem"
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
                    objectName: "cancelSignInItem"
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
                    objectName: "updateItem"
                    width: menu.availableWidth
                    text: "Check for updates..."
                    onTriggered: {
                        menu.close();
                        root.openUpdate();
                    }
                }
                MenuItem {
                    objectName: "settingsItem"
                    width: menu.availableWidth
                    text: "Settings..."
                    onTriggered: {
                        menu.close();
                        root.settingsClicked();
                    }
                }
                MenuItem {
                    objectName: "signOutItem"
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
