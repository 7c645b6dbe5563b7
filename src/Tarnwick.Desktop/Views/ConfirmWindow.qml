import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The one Yes/No question. No is the default and the cancel answer: Enter (while no other
// button has the focus) and Escape answer No.
DialogWindow {
    id: window

    required property string question
    required property string detail

    title: "Tarnwick"
    width: 480
    spacing: 14
    // Enter answers No, so No carries the focus ring from the start (the dialog's first focus):
    // the answer Enter gives is the one on show.
    defaultButton: noButton
    cancelButton: noButton

    Label {
        textFormat: Text.PlainText
        objectName: "questionText"
        width: parent.width
        text: window.question
        font.weight: Font.DemiBold
        font.pixelSize: 16
        wrapMode: Text.Wrap
    }
    MutedLabel {
        objectName: "detailText"
        width: parent.width
        text: window.detail
        wrapMode: Text.Wrap
    }
    Row {
        anchors.right: parent.right
        spacing: 10
        AccentButton {
            objectName: "yesButton"
            text: "Yes"
            width: Math.max(80, implicitWidth)
            onClicked: window.finish(true)
        }
        Button {
            id: noButton
            objectName: "noButton"
            text: "No"
            width: Math.max(80, implicitWidth)
            onClicked: window.finish(false)
        }
    }
}
