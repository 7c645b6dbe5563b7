import QtQuick
import QtQuick.Templates as T
import Tarnwick.Desktop

// A modal dialog of a fixed width whose height follows its content: one column with a margin
// on every side. Enter presses the focused button, or the default button when no button has
// the focus; Escape presses the cancel button. `finish` records the answer and closes.
TarnwickWindow {
    id: dialog

    default property alias content: body.data
    property alias spacing: body.spacing
    property int margin: 20
    property T.AbstractButton defaultButton
    property T.AbstractButton cancelButton
    // The answer the dialog closed with; undefined when it was closed by its frame.
    property var answer: undefined

    function finish(value) {
        answer = value;
        close();
    }

    function pressDefault() {
        const focused = dialog.activeFocusItem;
        if (focused instanceof T.AbstractButton && focused.enabled && focused.visible)
            focused.clicked();
        else if (defaultButton && defaultButton.enabled && defaultButton.visible)
            defaultButton.clicked();
    }

    height: body.implicitHeight + 2 * margin
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    // A dialog window, modal over its owner.
    Component.onCompleted: Launcher.prepareDialog(dialog)

    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: dialog.pressDefault()
    }

    Shortcut {
        sequences: ["Escape"]
        enabled: dialog.cancelButton !== null
        onActivated: dialog.cancelButton.clicked()
    }

    Column {
        id: body
        x: dialog.margin
        y: dialog.margin
        width: dialog.width - 2 * dialog.margin
        spacing: 10
    }
}
