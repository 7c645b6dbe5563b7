import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarnwick.Desktop

// The side dock of the assistant: a drag handle and the panel. Its width survives restarts; the
// panel's Pop out moves the conversation into a window of its own until that window closes.
Item {
    id: dock

    property AssistantViewModel assistant: null
    // The width before popping out.
    property real dockedWidth: AssistantDockWidth.defaultWidth
    property AssistantWindow popOut: null
    // The room the window keeps for the rest of its content: the dock gives way to it, and is
    // never dragged into it.
    property real roomKept: AssistantDockWidth.roomKept
    // The width to lay the dock out at: the chosen width, less what the rest of the window needs
    // (but the smallest width at least); none while popped out.
    readonly property real shownWidth: dock.implicitWidth > 0
        ? AssistantDockWidth.dragged(dock.implicitWidth, 0, dock.Window.window ? dock.Window.window.width : 0, dock.roomKept)
        : 0

    implicitWidth: AssistantDockWidth.load()

    function openPopOut() {
        if (dock.popOut) {
            dock.popOut.raise();
            dock.popOut.requestActivate();
            return;
        }
        const host = dock.Window.window;
        const window = popOutWindow.createObject(host, { assistant: dock.assistant });
        dock.popOut = window;
        window.visibleChanged.connect(function () {
            if (window.visible)
                return;
            dock.popOut = null;
            dock.implicitWidth = dock.dockedWidth;
            frame.visible = true;
            window.destroy();
        });
        dock.dockedWidth = dock.implicitWidth;
        frame.visible = false;
        dock.implicitWidth = 0;
        // Kept above the main window, as its other windows are, and whole on a small screen.
        OwnedWindow.own(window, host);
        window.show();
    }

    function closePopOut() {
        if (dock.popOut)
            dock.popOut.close();
    }

    onVisibleChanged: if (!visible) dock.closePopOut()
    Component.onDestruction: dock.closePopOut()

    Component {
        id: popOutWindow
        AssistantWindow {}
    }

    Rectangle {
        id: frame
        objectName: "frame"
        anchors.fill: parent
        color: Theme.background

        Rectangle {
            width: 1
            height: parent.height
            color: Theme.baseLow
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 1
            spacing: 0

            Rectangle {
                id: handle
                objectName: "handle"
                Layout.fillHeight: true
                implicitWidth: 6
                color: drag.active ? Theme.baseMedium : hover.hovered ? Theme.baseLow : Theme.transparent
                HoverHandler {
                    id: hover
                    cursorShape: Qt.SizeHorCursor
                }
                DragHandler {
                    id: drag
                    target: null
                    xAxis.enabled: true
                    yAxis.enabled: false
                    property real startWidth: 0
                    onActiveChanged: {
                        if (active) {
                            startWidth = dock.shownWidth;
                        } else {
                            AssistantDockWidth.save(dock.implicitWidth);
                        }
                    }
                    onTranslationChanged: {
                        if (!active)
                            return;
                        const host = dock.Window.window;
                        dock.implicitWidth = AssistantDockWidth.dragged(startWidth, translation.x, host ? host.width : 0, dock.roomKept);
                    }
                }
            }

            AssistantPanel {
                id: panel
                objectName: "panel"
                Layout.fillWidth: true
                Layout.fillHeight: true
                assistant: dock.assistant
                canPopOut: true
                onPopOutRequested: dock.openPopOut()
            }
        }
    }
}
