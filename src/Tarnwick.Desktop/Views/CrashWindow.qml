import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarnwick.Desktop

// Shows a crash report and helps the user send it.
DialogWindow {
    id: window

    required property CrashViewModel viewModel

    title: viewModel.title
    width: 680
    defaultButton: closeButton
    cancelButton: closeButton

    HeadingLabel {
        objectName: "headingText"
        width: parent.width
        text: window.viewModel.heading
    }
    Label {
        textFormat: Text.PlainText
        objectName: "noteText"
        width: parent.width
        wrapMode: Text.Wrap
        text: window.viewModel.note
    }
    MutedLabel {
        width: parent.width
        wrapMode: Text.Wrap
        font.pixelSize: 12
        text: "The details hold no passwords, connection strings or tokens."
    }
    ScrollView {
        width: parent.width
        height: 260
        ScrollBar.horizontal.policy: ScrollBar.AsNeeded
        ScrollBar.vertical.policy: ScrollBar.AsNeeded
        background: Rectangle {
            color: Theme.inputBackground
            border.color: Theme.controlBorder
        }
        TextArea {
            id: detailsBox
            objectName: "detailsBox"
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.NoWrap
            text: window.viewModel.details
            font.family: Theme.monospaceFamily
            font.pixelSize: 12
            // A text box claims Enter and Escape before the window's shortcuts see them.
            Keys.onReturnPressed: window.pressDefault()
            Keys.onEnterPressed: window.pressDefault()
            Keys.onEscapePressed: window.cancelButton.clicked()
        }
    }
    Item {
        width: parent.width
        height: actions.implicitHeight + 4
        RowLayout {
            id: actions
            y: 4
            width: parent.width
            spacing: 8
            AccentButton {
                objectName: "copyButton"
                text: "Copy details"
                leftPadding: 14
                rightPadding: 14
                topPadding: 5
                bottomPadding: 5
                onClicked: {
                    // The report itself: the box shows its line ends as plain line feeds.
                    Launcher.copyText(window.viewModel.details);
                    window.viewModel.markCopied();
                }
            }
            Button {
                objectName: "emailButton"
                text: "Email support"
                leftPadding: 14
                rightPadding: 14
                topPadding: 5
                bottomPadding: 5
                ToolTip.visible: hovered
                ToolTip.text: window.viewModel.emailToolTip
                ToolTip.delay: 600
                onClicked: Qt.openUrlExternally(window.viewModel.emailLink)
            }
            Button {
                objectName: "logsButton"
                text: "Open logs folder"
                leftPadding: 14
                rightPadding: 14
                topPadding: 5
                bottomPadding: 5
                onClicked: Launcher.openLogsFolder(window)
            }
            MutedLabel {
                objectName: "statusText"
                Layout.fillWidth: true
                Layout.leftMargin: 4
                Layout.alignment: Qt.AlignVCenter
                elide: Text.ElideRight
                text: window.viewModel.statusText
            }
            Button {
                id: closeButton
                objectName: "closeButton"
                text: "Close"
                leftPadding: 16
                rightPadding: 16
                topPadding: 5
                bottomPadding: 5
                onClicked: window.finish(true)
            }
        }
    }
}
