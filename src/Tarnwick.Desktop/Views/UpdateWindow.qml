import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// Runs one update check when it opens and says in one sentence what it found. Closing it
// cancels a check still under way.
DialogWindow {
    id: window

    required property UpdateViewModel viewModel

    title: "Check for updates"
    width: 480
    spacing: 14
    defaultButton: closeButton
    cancelButton: closeButton
    onVisibleChanged: visible ? viewModel.startCheck() : viewModel.cancelCheck()

    Label {
        textFormat: Text.PlainText
        objectName: "updateText"
        width: parent.width
        wrapMode: Text.Wrap
        text: window.viewModel.text
    }
    Row {
        anchors.right: parent.right
        spacing: 10
        AccentButton {
            objectName: "downloadButton"
            text: "Download"
            visible: window.viewModel.canDownload
            width: Math.max(80, implicitWidth)
            onClicked: {
                Qt.openUrlExternally(window.viewModel.downloadPage);
                window.finish(true);
            }
        }
        Button {
            id: closeButton
            objectName: "closeButton"
            text: "Close"
            width: Math.max(80, implicitWidth)
            onClicked: window.finish(false)
        }
    }
}
