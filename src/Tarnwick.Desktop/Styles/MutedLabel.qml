import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The "muted" class: secondary text.
Label {
    color: Theme.baseMedium
}
