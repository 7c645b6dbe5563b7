import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop
import Tarnwick.KeyVault.Desktop

// The masked box for a value typed without reading: Enter saves, Escape cancels. The eye
// inside it shows the typed characters while it is held down.
ValueField {
    id: field
    property SecretRowViewModel row: null
    objectName: "replaceBox"
    rightPadding: reveal.width + 8
    echoMode: reveal.pressed ? TextInput.Normal : TextInput.Password
    passwordCharacter: "\u2022"
    placeholderText: "New value"
    text: field.row ? field.row.editText : ""
    onTextChanged: {
        if (field.row && text !== field.row.editText)
            field.row.editText = text;
    }
    ToolTip.visible: hovered
    ToolTip.text: "Enter saves, Escape cancels"
    ToolTip.delay: 600
    Keys.onReturnPressed: field.save()
    Keys.onEnterPressed: field.save()
    Keys.onEscapePressed: {
        if (field.row)
            field.row.cancelCommand.execute();
    }

    function save() {
        fieldSave.restart();
    }

    // The save asks its question in a window of its own: after the key event has ended.
    Timer {
        id: fieldSave
        interval: 0
        onTriggered: {
            if (field.row)
                field.row.saveCommand.execute();
        }
    }

    ToolButton {
        id: reveal
        objectName: "revealButton"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: "\u25c9"
        focusPolicy: Qt.NoFocus
        Accessible.name: "Show the typed characters"
    }
}
