import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop
import Tarnwick.KeyVault.Desktop

// One vault of a tick list (Compare, Rules check): the box, the vault's name and its region. The
// tick shows the choice and writes back only on the user's toggle.
CheckBox {
    id: choiceBox

    required property VaultChoiceViewModel choice
    required property int index
    // Names the item for tests and tools: the prefix, then the vault's name.
    property string namePrefix: "choice:"

    objectName: namePrefix + choice.name
    width: ListView.view.width
    // The text places the box at the left and names it for assistive tools; the content below
    // shows it with the region.
    text: choice.name
    topPadding: 2
    bottomPadding: 2
    checked: choice.isChecked
    // The list holds the keyboard, not the box: a click makes this the list's current row and
    // gives the list the keyboard, so the arrows go on from the row clicked.
    focusPolicy: Qt.NoFocus
    onToggled: {
        choiceBox.choice.isChecked = checked;
        choiceBox.ListView.view.currentIndex = choiceBox.index;
        choiceBox.ListView.view.forceActiveFocus(Qt.MouseFocusReason);
    }

    // Space on the list ticks or unticks its current row.
    function flip() {
        choice.isChecked = !choice.isChecked;
    }

    contentItem: Column {
        leftPadding: choiceBox.indicator.width + choiceBox.spacing

        Label {
            textFormat: Text.PlainText
            width: parent.width - parent.leftPadding
            text: choiceBox.choice.name
            // Vault names often differ only at their ends (kv-payments-dev, -prod).
            elide: Text.ElideMiddle
        }
        MutedLabel {
            width: parent.width - parent.leftPadding
            text: choiceBox.choice.region
            font.pixelSize: 12
            elide: Text.ElideRight
        }
    }
}
