import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarnwick.Desktop

// A menu's item that shows its action's key gesture at its right (Refresh: F5), and looks
// disabled when it is.
MenuItem {
    id: entry

    contentItem: RowLayout {
        spacing: 24
        Label {
            textFormat: Text.PlainText
            objectName: "entryText"
            Layout.fillWidth: true
            text: entry.text
            font: entry.font
            color: entry.enabled ? (entry.highlighted ? Theme.accentText : Theme.foreground) : Theme.disabledText
            elide: Text.ElideRight
        }
        Label {
            textFormat: Text.PlainText
            objectName: "shortcutText"
            visible: text.length > 0
            text: entry.action && entry.action.shortcut ? String(entry.action.shortcut) : ""
            font: entry.font
            color: entry.enabled ? (entry.highlighted ? Theme.accentText : Theme.baseMedium) : Theme.disabledText
        }
    }
}
