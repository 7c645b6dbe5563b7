import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The About dialog: name, version, note and the maker's links.
DialogWindow {
    id: window

    required property AboutViewModel viewModel

    title: viewModel.title
    width: 480
    defaultButton: closeButton
    cancelButton: closeButton

    HeadingLabel {
        objectName: "nameText"
        width: parent.width
        text: window.viewModel.nameText
    }
    MutedLabel {
        objectName: "versionText"
        width: parent.width
        text: window.viewModel.versionText
    }
    Label {
        textFormat: Text.PlainText
        objectName: "noteText"
        width: parent.width
        topPadding: 4
        wrapMode: Text.Wrap
        text: window.viewModel.note
    }
    Grid {
        topPadding: 4
        columns: 2
        columnSpacing: 12
        rowSpacing: 4
        verticalItemAlignment: Grid.AlignVCenter
        MutedLabel {
            text: "Website"
        }
        LinkButton {
            objectName: "websiteLink"
            text: window.viewModel.websiteText
            target: window.viewModel.websiteAddress
        }
        MutedLabel {
            text: "Support"
        }
        LinkButton {
            objectName: "supportLink"
            text: window.viewModel.supportText
            target: window.viewModel.supportLink
        }
    }
    Item {
        width: parent.width
        height: closeButton.height + 6
        AccentButton {
            id: closeButton
            objectName: "closeButton"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            text: "Close"
            leftPadding: 16
            rightPadding: 16
            topPadding: 5
            bottomPadding: 5
            onClicked: window.finish(true)
        }
    }
}
