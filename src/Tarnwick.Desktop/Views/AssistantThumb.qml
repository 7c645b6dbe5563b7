import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// One image as a thumbnail, 96 by 64, filled and cropped; an attached one can be removed.
Rectangle {
    id: thumb

    required property AssistantImageViewModel picture
    property bool removable: false

    signal removeClicked()

    width: 96 + 2
    height: 64 + 2
    radius: 4
    clip: true
    color: Theme.transparent
    border.color: Theme.baseLow
    border.width: 1

    ToolTip.visible: hover.hovered
    ToolTip.text: thumb.picture.sizeText
    HoverHandler {
        id: hover
    }

    BytesImage {
        x: 1
        y: 1
        width: 96
        height: 64
        bytes: thumb.picture.bytes
    }

    IconButton {
        objectName: "removeImageButton"
        visible: thumb.removable
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 2
        tip: "Remove this image"
        iconShape: Icons.clear
        background: Rectangle {
            color: Theme.background
            radius: 3
        }
        onClicked: thumb.removeClicked()
    }
}
