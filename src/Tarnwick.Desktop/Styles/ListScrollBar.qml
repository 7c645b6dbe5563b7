import QtQuick
import QtQuick.Controls

// A list's scroll bar that stays on show while rows lie past the visible part, so that a list
// cut at its fold never looks complete.
ScrollBar {
    policy: size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
}
