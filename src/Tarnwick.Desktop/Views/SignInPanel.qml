import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// What fills the main window while nobody is signed in.
Item {
    id: panel

    required property AccountViewModel account

    // Gives the sign-in button the keyboard, ringed.
    function focusSignIn() {
        signInButton.forceActiveFocus(Qt.TabFocusReason);
    }

    implicitWidth: 460
    implicitHeight: stack.implicitHeight

    Column {
        id: stack

        anchors.centerIn: parent
        width: Math.min(460, panel.width)
        spacing: 14

        HeadingLabel {
            width: parent.width
            text: "Sign in to Azure"
        }
        MutedLabel {
            width: parent.width
            wrapMode: Text.Wrap
            text: "Tarnwick acts as you, with your own Azure access. Sign in once in your browser and Tarnwick remembers you, in your system's secure store."
        }
        Row {
            spacing: 10
            AccentButton {
                id: signInButton

                objectName: "signInButton"
                text: "Sign in with browser"
                enabled: panel.account.signInCommand.canExecute
                onClicked: panel.account.signInCommand.execute()
            }
            Button {
                objectName: "cancelButton"
                text: "Cancel"
                visible: panel.account.isBusy
                enabled: panel.account.signInCancelCommand.canExecute
                onClicked: panel.account.signInCancelCommand.execute()
            }
        }
        Label {
            objectName: "browserNote"
            width: parent.width
            visible: panel.account.isBusy
            wrapMode: Text.Wrap
            text: "Finish signing in in your browser. If you cannot see it, it may be behind this window."
        }
        ErrorLabel {
            objectName: "errorText"
            width: parent.width
            text: panel.account.error ?? ""
        }
        MutedLabel {
            width: parent.width
            wrapMode: Text.Wrap
            text: "Prefer az login? Turn on Use az login in Settings."
        }
    }
}
