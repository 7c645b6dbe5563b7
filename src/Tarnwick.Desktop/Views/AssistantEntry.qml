import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarnwick.Desktop

// One entry of the conversation: a question, an answer, or an action with its result.
Item {
    id: root

    required property AssistantMessageViewModel message
    property AssistantViewModel assistant: null

    implicitHeight: frame.height + 8

    Rectangle {
        id: frame
        objectName: "entry"
        readonly property real inset: 40
        x: root.message.isUser ? Math.max(0, root.width - width) : 0
        width: Math.min(720, root.width - inset)
        height: body.implicitHeight + 16
        radius: 6
        color: root.message.isAnswer ? Theme.transparent : Theme.chromeMediumLow
        border.width: root.message.isUser ? 0 : 1
        border.color: Theme.baseLow

        ColumnLayout {
            id: body
            x: 10
            y: 8
            width: frame.width - 20
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                ColumnLabel {
                    Layout.fillWidth: true
                    text: root.message.who
                }
                IconButton {
                    objectName: "copyButton"
                    visible: root.message.canCopy
                    tip: "Copy"
                    iconShape: Icons.copy
                    onClicked: root.assistant.copy(root.message)
                }
            }

            Flow {
                Layout.fillWidth: true
                visible: root.message.hasImages
                Repeater {
                    model: root.message.images
                    delegate: AssistantThumb {
                        required property var modelData
                        picture: modelData
                    }
                }
            }

            MutedLabel {
                objectName: "thinking"
                visible: root.message.isThinking
                text: "Thinking..."
            }

            RowLayout {
                Layout.fillWidth: true
                visible: root.message.isAction
                SelectableLabel {
                    Layout.fillWidth: true
                    muted: true
                    value: true
                    font.pixelSize: 12
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: root.message.arguments
                }
                IconButton {
                    Layout.alignment: Qt.AlignTop
                    visible: root.message.canCopyScript
                    tip: "Copy the command"
                    iconShape: Icons.copy
                    onClicked: root.assistant.copyText(root.message.script)
                }
            }

            ColumnLayout {
                objectName: "decision"
                Layout.fillWidth: true
                visible: root.message.isPending
                spacing: 6
                Row {
                    spacing: 8
                    AccentButton {
                        objectName: "runButton"
                        text: "Run"
                        onClicked: root.message.runCommand.execute()
                    }
                    Button {
                        objectName: "skipButton"
                        text: "Skip"
                        onClicked: root.message.skipCommand.execute()
                    }
                }
                MutedLabel {
                    Layout.fillWidth: true
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    text: "This changes something. Run it, skip it, or type what to do instead."
                }
            }

            // The result wraps at the entry's width and scrolls past 140. Only its scroll bar
            // scrolls it: the wheel passes on to the conversation, which a pointer resting on a
            // result would otherwise never move, and a drag selects text.
            ScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(140, result.implicitHeight)
                visible: root.message.isAction
                wheelEnabled: false
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                Flickable {
                    id: resultArea
                    objectName: "resultArea"
                    interactive: false
                    clip: true
                    contentWidth: width
                    contentHeight: result.implicitHeight
                    SelectableLabel {
                        id: result
                        objectName: "result"
                        width: resultArea.width
                        font.pixelSize: 12
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        text: root.message.result !== null ? root.message.result : ""
                    }
                }
            }

            Repeater {
                model: root.message.blocks
                onItemAdded: (index, item) => item.copyRequested.connect(text => root.assistant.copyText(text))
                delegate: ColumnLayout {
                    id: block
                    required property AssistantBlockViewModel block
                    signal copyRequested(string text)
                    Layout.fillWidth: true
                    Layout.bottomMargin: 6

                    SelectableLabel {
                        objectName: "prose"
                        Layout.fillWidth: true
                        visible: !block.block.isCode
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.RichText
                        text: block.block.isCode ? "" : AssistantAttach.prose(block.block.text, Theme.chromeMediumLow)
                    }
                    Rectangle {
                        objectName: "code"
                        Layout.fillWidth: true
                        visible: block.block.isCode
                        implicitHeight: code.implicitHeight + 12
                        color: Theme.chromeMediumLow
                        radius: 4
                        ColumnLayout {
                            id: code
                            x: 8
                            y: 6
                            width: parent.width - 16
                            spacing: 4
                            RowLayout {
                                Layout.fillWidth: true
                                ColumnLabel {
                                    Layout.fillWidth: true
                                    text: block.block.language
                                }
                                IconButton {
                                    tip: "Copy the code"
                                    Accessible.name: "Copy"
                                    iconShape: Icons.copy
                                    onClicked: block.copyRequested(block.block.text)
                                }
                            }
                            SelectableLabel {
                                Layout.fillWidth: true
                                value: true
                                font.pixelSize: 12
                                wrapMode: TextEdit.Wrap
                                textFormat: TextEdit.PlainText
                                text: block.block.text
                            }
                        }
                    }
                }
            }

            MutedLabel {
                Layout.fillWidth: true
                font.pixelSize: 12
                wrapMode: Text.Wrap
                visible: root.message.note !== null
                text: root.message.note !== null ? root.message.note : ""
            }
        }
    }
}
