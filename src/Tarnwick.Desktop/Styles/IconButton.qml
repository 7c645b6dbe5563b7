import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The "icon" class: a compact square button holding a 14 by 14 icon; `tip` is its tool tip
// and its accessible name.
Button {
    id: control

    property var iconShape: ({})
    property string tip

    padding: 5
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Accessible.name: tip
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 600
    contentItem: Item {
        implicitWidth: 14
        implicitHeight: 14
        PathIcon {
            anchors.centerIn: parent
            width: 14
            height: 14
            icon: control.iconShape
            color: control.highlighted ? Theme.accentText : Theme.foreground
            opacity: control.enabled ? 1 : 0.4
        }
    }
}
