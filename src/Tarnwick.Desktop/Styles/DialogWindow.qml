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
    // A dialog without a form or a list opens on its default button.
    firstFocus: defaultButton

    function finish(value) {
        answer = value;
        close();
    }

    // Enter on a focused push button presses it; on anything else (a check box, a radio button
    // or a switch included, which Space toggles) it presses the default button.
    function pressDefault() {
        const focused = dialog.activeFocusItem;
        if (focused instanceof T.AbstractButton && !focused.checkable && focused.enabled && focused.visible)
            focused.clicked();
        else if (defaultButton && defaultButton.enabled && defaultButton.visible)
            defaultButton.clicked();
    }

    // The height the content needs. The size limits follow it, not the window's height: a
    // window manager refuses a resize past the limits the window gave it, so limits bound to
    // the height would keep the first height for good.
    readonly property int neededHeight: body.implicitHeight + 2 * margin

    function fitContent() {
        const needed = dialog.neededHeight;
        // Widen the limits on the side the window moves to first, so that neither limit ever
        // holds the window where it was.
        if (needed > dialog.maximumHeight) {
            dialog.maximumHeight = needed;
            dialog.minimumHeight = needed;
        } else {
            dialog.minimumHeight = needed;
            dialog.maximumHeight = needed;
        }
        dialog.height = needed;
    }

    onNeededHeightChanged: dialog.fitContent()
    minimumWidth: width
    maximumWidth: width

    // A dialog window, modal over its owner.
    Component.onCompleted: {
        Launcher.prepareDialog(dialog);
        dialog.fitContent();
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: dialog.pressDefault()
    }
    // The window's own Enter for a focused button gives way to the dialog's.
    pressesFocusedButton: false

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
