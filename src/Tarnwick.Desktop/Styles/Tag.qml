import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The "tag" class: a small badge. `kind` is "" (neutral), "warn", "differs", "source",
// "target" or "failed".
Control {
    id: tag

    property string text
    property string kind: ""

    readonly property bool amber: kind === "warn" || kind === "differs"
    readonly property bool green: kind === "source"
    readonly property bool red: kind === "target" || kind === "failed"

    // The background starts 8 in: the tag's distance from what stands before it.
    leftInset: 8
    leftPadding: 14
    rightPadding: 6
    topPadding: 1
    bottomPadding: 1
    background: Rectangle {
        radius: 8
        color: tag.amber ? Theme.tagAmber : tag.green ? Theme.tagGreen : tag.red ? Theme.tagRed : Theme.baseLow
    }
    contentItem: Label {
        text: tag.text
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: tag.amber ? Theme.tagTextOnAmber : (tag.green || tag.red) ? Theme.tagTextOnColour : Theme.foreground
    }
}
