import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The "value" class on a text: a secret's value, in the monospace family.
Label {
    font.family: Theme.monospaceFamily
}
