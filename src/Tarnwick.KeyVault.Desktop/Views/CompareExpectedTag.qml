import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The tag of a Compare row whose values the rules file expects to differ per vault.
Tag {
    text: "expected to differ"
    ToolTip.visible: hovered
    ToolTip.text: "The rules file says this value differs per vault"
    ToolTip.delay: 600
}
