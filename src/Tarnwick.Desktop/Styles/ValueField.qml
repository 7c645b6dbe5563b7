import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// The "value" class on a text box.
TextField {
    font.family: Theme.monospaceFamily
}
