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
                color: button.highlighted ? Theme.onAccent : Theme.foreground
            }
            RoundPhoto {
                objectName: "photo"
                anchors.fill: parent
                visible: root.account.hasPhoto
                bytes: root.account.photo
            }
        }

        Menu {
            id: menu

            objectName: "accountMenu"
            x: button.width - width
            y: button.height

            MenuItem {
                objectName: "accountDetails"
                enabled: false
                visible: root.account.isSignedIn
                height: visible ? implicitHeight : 0
                contentItem: Column {
                    spacing: 2
                    Label {
                        text: root.account.accountText
                        font.weight: Font.DemiBold
                    }
                    Label {
                        visible: root.account.tenantText !== null
                        text: root.account.tenantText ?? ""
                        font.pixelSize: 12
                    }
                }
            }
            MenuSeparator {
                objectName: "detailsSeparator"
                visible: root.account.isSignedIn
                height: visible ? implicitHeight : 0
            }
            MenuItem {
                objectName: "signInItem"
                text: "Sign in"
                visible: !root.account.isSignedIn
                height: visible ? implicitHeight : 0
                enabled: root.account.signInCommand.canExecute
                onTriggered: root.account.signInCommand.execute()
            }
            MenuItem {
                objectName: "cancelSignInItem"
                text: "Cancel sign in"
                visible: root.account.isBusy
                height: visible ? implicitHeight : 0
                enabled: root.account.signInCancelCommand.canExecute
                onTriggered: root.account.signInCancelCommand.execute()
            }
            MenuItem {
                objectName: "updateItem"
                text: "Check for updates..."
                onTriggered: root.openUpdate()
            }
            MenuItem {
                objectName: "settingsItem"
                text: "Settings..."
                onTriggered: root.settingsClicked()
            }
            MenuItem {
                objectName: "signOutItem"
                text: "Sign out"
                visible: root.account.isSignedIn
                height: visible ? implicitHeight : 0
                enabled: root.account.signOutCommand.canExecute
                onTriggered: root.account.signOutCommand.execute()
            }
        }
    }
}
