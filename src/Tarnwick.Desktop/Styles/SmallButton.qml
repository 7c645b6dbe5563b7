import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Tarnwick.Desktop

// The "small" class: a compact action button inside a list row. Lists show many of them, so it
// is drawn with one rectangle and one text, and its tool tip is made only when the pointer
// rests on it.
T.Button {
    id: control

    // The tool tip shown while the pointer rests on the button; none when empty.
    property string tip: ""

    leftPadding: 8
    rightPadding: 8
    topPadding: 3
    bottomPadding: 3
    // 58 wide, or as wide as a longer label needs (History).
    implicitWidth: Math.max(58, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(24, implicitContentHeight + topPadding + bottomPadding)
    hoverEnabled: true
    font.pixelSize: Theme.fontSize

    onHoveredChanged: {
        if (control.tip.length === 0)
            return;
        if (control.hovered) {
            ToolTip.delay = 600;
            ToolTip.show(control.tip);
        } else {
            ToolTip.hide();
        }
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.enabled ? Theme.foreground : Theme.disabledText
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: 2
        color: control.down ? Theme.baseLow : (control.hovered && control.enabled ? Theme.chromeMediumLow : Theme.controlBackground)
        border.color: control.visualFocus ? Theme.focusOutline : Theme.outline
        border.width: control.visualFocus ? 2 : 1
    }

    FocusRingKeeper {
        control: control
    }
}
