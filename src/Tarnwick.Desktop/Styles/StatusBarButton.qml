import QtQuick
import QtQuick.Controls

// A compact button (or toggle, with checkable) for the status bar.
Button {
    leftPadding: 8
    rightPadding: 8
    topPadding: 3
    bottomPadding: 3
    // As wide as what it shows: Fusion's wide minimum suits dialog buttons, not an icon toggle.
    implicitWidth: Math.max(28, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    font.pixelSize: 12
}
