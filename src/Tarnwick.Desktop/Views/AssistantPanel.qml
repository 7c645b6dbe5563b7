import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Tarnwick.Desktop

// The view of the assistant conversation: header, set-up card, entries with prose and code,
// the error line, attached images and the question box. Its host (the side dock or the pop-out
// window) answers the Pop out and Dock buttons.
Pane {
    id: panel

    property AssistantViewModel assistant: null
    property bool canPopOut: false
    property bool canDock: false

    signal popOutRequested()
    signal dockRequested()

    // Where the keyboard goes in the panel: the question box, or "Set up the assistant" while there
    // is nothing to ask yet (the box is off then).
    readonly property Item firstControl: question.enabled ? question as Item : setUpButton as Item

    padding: 12
    implicitWidth: 400
    Layout.minimumWidth: 280

    // Opens the settings dialog over the panel's window; when it closes, saved or not, the
    // conversation reads the settings again and the question box takes the focus.
    function openSettings() {
        const host = panel.Window.window;
        if (!panel.assistant || !host)
            return;
        const model = panel.assistant.createSettings(host);
        const window = settingsWindow.createObject(host, { viewModel: model, transientParent: host });
        window.visibleChanged.connect(function () {
            if (window.visible)
                return;
            window.destroy();
            if (panel.assistant)
                panel.assistant.settingsClosed(model);
            question.forceActiveFocus();
        });
        window.show();
    }

    // The conversation keeps its end in view as entries come and grow, once they are laid out,
    // unless the user has scrolled up to read; scrolling back to the end, or asking, follows
    // the end again.
    property bool followsEnd: true
    readonly property Flickable conversationArea: conversation.contentItem as Flickable
    function showEnd() {
        const area = panel.conversationArea;
        if (panel.followsEnd && area) {
            const end = Math.max(0, area.contentHeight - area.height);
            area.contentY = end;
        }
    }
    Connections {
        target: panel.conversationArea
        function onContentHeightChanged() { panel.showEnd(); }
        function onHeightChanged() { panel.showEnd(); }
        function onContentYChanged() {
            const area = panel.conversationArea;
            panel.followsEnd = area.contentY >= area.contentHeight - area.height - 2;
        }
    }

    Component {
        id: settingsWindow
        AssistantSettingsWindow {}
    }

    Loader {
        id: picker
        active: false
        sourceComponent: FilePickerWindow {
            pickerName: "imagePicker"
            pickerTitle: "Add an image"
            fileMode: FileDialog.OpenFiles
            nameFilters: ["Images (*.png *.jpg *.jpeg *.gif *.webp)"]
        }
        onLoaded: {
            const host = picker.item as FilePickerWindow;
            host.picked.connect(files => AssistantAttach.attachFiles(panel.assistant, files));
        }
    }

    function pickImages() {
        if (!panel.assistant || !Launcher.canPickFiles(panel))
            return;
        picker.active = true;
        const host = picker.item as FilePickerWindow;
        if (host)
            host.pick(panel.Window.window);
    }

    AssistantDrop {
        anchors.fill: parent
        assistant: panel.assistant
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        // Header.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 2
                // Fills, so that the column keeps the buttons at the right end while the Using
                // line is hidden.
                Label {
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    text: "Tarnwick AI Assistant"
                    font.weight: Font.DemiBold
                }
                MutedLabel {
                    objectName: "usingLabel"
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    text: panel.assistant ? panel.assistant.using : ""
                    visible: panel.assistant !== null && panel.assistant.isSetUp
                }
            }
            IconButton {
                objectName: "clearButton"
                tip: "Clear the conversation"
                Accessible.name: "Clear"
                iconShape: Icons.clear
                enabled: panel.assistant !== null && panel.assistant.clearCommand.canExecute
                onClicked: panel.assistant.clearCommand.execute()
            }
            IconButton {
                objectName: "settingsButton"
                tip: "Settings: the provider, the model and your key"
                Accessible.name: "Settings"
                iconShape: Icons.settings
                onClicked: panel.openSettings()
            }
            IconButton {
                objectName: "popOutButton"
                tip: "Pop out: show the assistant in a window of its own"
                Accessible.name: "Pop out"
                iconShape: Icons.popOut
                visible: panel.canPopOut
                onClicked: panel.popOutRequested()
            }
            IconButton {
                objectName: "dockButton"
                tip: "Dock: put the assistant back beside the tool"
                Accessible.name: "Dock"
                iconShape: Icons.dock
                visible: panel.canDock
                onClicked: panel.dockRequested()
            }
        }

        ScrollView {
            id: conversation
            objectName: "conversation"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            Column {
                width: conversation.availableWidth
                spacing: 0

                Card {
                    objectName: "setUpCard"
                    width: parent.width
                    visible: panel.assistant !== null && !panel.assistant.isSetUp
                    ColumnLayout {
                        anchors.fill: parent
                        spacing: 8
                        Label {
                            text: "Bring your own key"
                            font.weight: Font.DemiBold
                        }
                        MutedLabel {
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            text: "Pick Anthropic or OpenAI, name a model, and paste your key. Tarnwick keeps the key in the system's secure store and sends it only to that provider, with what you are looking at as context. Secret values and passwords never leave."
                        }
                        AccentButton {
                            id: setUpButton
                            objectName: "setUpButton"
                            text: "Set up the assistant"
                            onClicked: panel.openSettings()
                        }
                    }
                }

                MutedLabel {
                    objectName: "emptyHint"
                    width: parent.width
                    bottomPadding: 12
                    wrapMode: Text.Wrap
                    visible: panel.assistant !== null && panel.assistant.isSetUp && panel.assistant.isEmpty
                    text: "Ask about what you are looking at. The assistant sees the objects in view, never your data or your secrets."
                }

                Repeater {
                    model: panel.assistant ? panel.assistant.messages : null
                    delegate: AssistantEntry {
                        required property AssistantMessageViewModel entry
                        message: entry
                    }
                    onItemAdded: (index, item) => {
                        const shown = item as AssistantEntry;
                        shown.assistant = panel.assistant;
                        shown.width = Qt.binding(() => conversation.availableWidth);
                        if (shown.message.isUser)
                            panel.followsEnd = true;
                    }
                }
            }
        }

        ErrorLabel {
            objectName: "errorLine"
            Layout.fillWidth: true
            // The user's own Stop is no failure.
            color: panel.assistant !== null && panel.assistant.isStopped ? Theme.baseMedium : Theme.errorText
            text: panel.assistant && panel.assistant.error !== null ? panel.assistant.error : ""
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6

            Flow {
                Layout.fillWidth: true
                visible: panel.assistant !== null && panel.assistant.hasAttached
                Repeater {
                    model: panel.assistant ? panel.assistant.attached : null
                    delegate: AssistantThumb {
                        required property AssistantImageViewModel image
                        picture: image
                        removable: true
                    }
                    onItemAdded: (index, item) => {
                        const thumb = item as AssistantThumb;
                        thumb.removeClicked.connect(() => panel.assistant.removeImage(thumb.picture));
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                ScrollView {
                    Layout.fillWidth: true
                    Layout.maximumHeight: 120
                    Layout.preferredHeight: Math.min(120, question.implicitHeight)
                    TextArea {
                        id: question
                        objectName: "question"
                        wrapMode: TextEdit.Wrap
                        placeholderText: "Ask the assistant. Ctrl+Enter sends. Paste or drop a screenshot to ask about it."
                        // The style's placeholder is one line, cut at the box's edge; the hint
                        // below wraps in its place, and the box grows to hold it.
                        placeholderTextColor: Theme.transparent
                        implicitHeight: Math.max(contentHeight, questionHint.visible ? questionHint.implicitHeight : 0)
                            + topPadding + bottomPadding
                        background: TextBoxFrame { box: question }
                        enabled: panel.assistant !== null && panel.assistant.isSetUp
                        text: panel.assistant ? panel.assistant.input : ""
                        onTextChanged: if (panel.assistant && panel.assistant.input !== text) panel.assistant.input = text
                        MutedLabel {
                            id: questionHint
                            objectName: "questionHint"
                            x: question.leftPadding
                            y: question.topPadding
                            width: question.width - question.leftPadding - question.rightPadding
                            wrapMode: Text.Wrap
                            font: question.font
                            text: question.placeholderText
                            visible: question.length === 0 && question.preeditText.length === 0
                        }
                        Keys.onPressed: event => {
                            // Tab moves on, as in every other box, so Ask is in reach of the keyboard.
                            if (FocusChain.moveOnTab(question, event))
                                return;
                            const command = (event.modifiers & (Qt.ControlModifier | Qt.MetaModifier)) !== 0;
                            if (command && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)) {
                                event.accepted = true;
                                if (panel.assistant && panel.assistant.sendCommand.canExecute)
                                    panel.assistant.sendCommand.execute();
                            } else if (command && event.key === Qt.Key_V && panel.assistant) {
                                event.accepted = AssistantAttach.paste(panel.assistant);
                            }
                        }
                    }
                }
                IconButton {
                    objectName: "imageButton"
                    Layout.alignment: Qt.AlignBottom
                    tip: "Add an image: a screenshot or a picture to ask about"
                    Accessible.name: "Add an image"
                    iconShape: Icons.image
                    enabled: panel.assistant !== null && panel.assistant.isSetUp
                    onClicked: panel.pickImages()
                }
                AccentButton {
                    objectName: "askButton"
                    Layout.alignment: Qt.AlignBottom
                    text: "Ask"
                    visible: !(panel.assistant && panel.assistant.isBusy)
                    enabled: panel.assistant !== null && panel.assistant.sendCommand.canExecute
                    onClicked: panel.assistant.sendCommand.execute()
                }
                Button {
                    objectName: "stopButton"
                    Layout.alignment: Qt.AlignBottom
                    text: "Stop"
                    visible: panel.assistant !== null && panel.assistant.isBusy
                    enabled: panel.assistant !== null && panel.assistant.askCancelCommand.canExecute
                    onClicked: panel.assistant.askCancelCommand.execute()
                }
            }
        }
    }
}
