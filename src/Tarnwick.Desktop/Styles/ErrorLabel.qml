import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The "error" class: a failure line, wrapping.
Label {
    color: Theme.errorText
    wrapMode: Text.Wrap
}
