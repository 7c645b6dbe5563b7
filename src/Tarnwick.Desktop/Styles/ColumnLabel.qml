import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The "column" class: a list's column heading.
Label {
    color: Theme.baseMedium
    font.pixelSize: 12
    font.weight: Font.DemiBold
}
