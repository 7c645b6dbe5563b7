import QtQuick
import QtQuick.Controls

// A compact button (or toggle, with checkable) for the status bar.
Button {
    leftPadding: 8
    rightPadding: 8
    topPadding: 1
    bottomPadding: 1
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    font.pixelSize: 12
}
