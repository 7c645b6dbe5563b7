import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The assistant in a window of its own; its Dock button closes it, which docks it back.
TarnwickWindow {
    id: window

    property AssistantViewModel assistant: null

    title: "Tarnwick AI Assistant"
    width: 520
    height: 720
    minimumWidth: 320
    minimumHeight: 400
    firstFocus: panel.firstControl

    AssistantPanel {
        id: panel
        objectName: "panel"
        anchors.fill: parent
        assistant: window.assistant
        canDock: true
        onDockRequested: window.close()
    }
}
