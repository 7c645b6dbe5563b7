import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarnwick.Desktop

// The bar at a window's bottom: what is under way in the window and its last message. Placing it
// makes every busy and status note of the window show here instead of in place.
StatusBarFrame {
    id: root

    // Extra content at the bar's right end.
    property Component tools: null
    // Controls placed at the bar's right end as they are (a window whose components are bound
    // to it cannot hand the bar a component to make).
    property alias toolItems: toolRow.data

    StatusBarModel {
        id: status
        window: root.Window.window
    }

    RowLayout {
        anchors.fill: parent
        spacing: 10

        ProgressBar {
            objectName: "bar"
            indeterminate: true
            visible: status.busy
            Layout.preferredWidth: 90
            Layout.alignment: Qt.AlignVCenter
        }
        Label {
            textFormat: Text.PlainText
            objectName: "doingText"
            text: status.doingText
            visible: status.busy
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }
        MutedLabel {
            objectName: "messageText"
            text: status.messageText
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            ToolTip.visible: messageHover.hovered && text.length > 0
            ToolTip.text: text

            HoverHandler {
                id: messageHover
            }
        }
        Row {
            id: toolRow
            spacing: 6
            visible: children.length > 0
            Layout.alignment: Qt.AlignVCenter
        }
        Loader {
            sourceComponent: root.tools
            active: root.tools !== null
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
