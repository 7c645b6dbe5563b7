import QtQuick
import QtQuick.Controls

// The "heading" class: a window's first line.
Label {
    font.pixelSize: 20
    font.weight: Font.DemiBold
    wrapMode: Text.Wrap
}
