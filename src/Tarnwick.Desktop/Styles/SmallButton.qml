import QtQuick
import QtQuick.Controls

// The "small" class: a compact action button inside a list row.
Button {
    leftPadding: 8
    rightPadding: 8
    topPadding: 3
    bottomPadding: 3
    implicitWidth: 58
}
