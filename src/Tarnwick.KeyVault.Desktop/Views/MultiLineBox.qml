import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop
import Tarnwick.KeyVault.Desktop

// The multi-line box: Return is a new line, Ctrl+Enter saves, Escape cancels, and Tab and
// Shift+Tab move the focus on and back instead of typing a tab into the value. It scrolls past
// its greatest height and keeps the caret in view, so a long value (a PEM block) can be read and
// edited whole.
ScrollView {
    id: scroller
    property SecretRowViewModel row: null
    implicitHeight: Math.min(160, Math.max(32, area.implicitHeight))
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

    TextArea {
        id: area
        objectName: "editBox"
        font.family: Theme.monospaceFamily
        wrapMode: TextEdit.WrapAnywhere
        background: Rectangle {
            color: Theme.inputBackground
            border.color: area.activeFocus ? Theme.focusOutline : Theme.outline
            border.width: area.activeFocus ? 2 : 1
            radius: 2
        }
        text: scroller.row ? scroller.row.editText : ""
        onTextChanged: {
            if (scroller.row && text !== scroller.row.editText)
                scroller.row.editText = text;
        }
        ToolTip.visible: hovered
        ToolTip.text: "Ctrl+Enter saves, Escape cancels"
        ToolTip.delay: 600

        // The save asks its question in a window of its own: after the key event has ended.
        Timer {
            id: areaSave
            interval: 0
            onTriggered: {
                if (scroller.row)
                    scroller.row.saveCommand.execute();
            }
        }
        Keys.onPressed: function (event) {
            if (FocusChain.moveOnTab(area, event))
                return;
            const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter;
            if (enter && (event.modifiers & Qt.ControlModifier)) {
                areaSave.restart();
                event.accepted = true;
            } else if (event.key === Qt.Key_Escape) {
                if (scroller.row)
                    scroller.row.cancelCommand.execute();
                event.accepted = true;
            }
        }
    }
}
