import QtQuick
import QtQuick.Templates as T

// Keeps a control's focus ring with the keyboard. Qt takes the keyboard from a control while it is
// disabled (its command runs), while its window is not the active one (a question over it) or
// while a menu is open over it, and gives it back, if the control kept its focus meanwhile, for a
// reason that shows no ring. A control that showed its ring shows it again then; one whose focus
// went elsewhere meanwhile, or that took the keyboard from the pointer, shows none.
// Its handlers read its own properties without an id: Qt 6.4's compiled handlers of this
// Connections crash (a double free) when they read them through the root's id.
Connections {
    required property T.Control control
    // The ring showed when the control last took the keyboard, and the control kept its focus since.
    property bool ringed: false

    target: control

    function onVisualFocusChanged() {
        if (control.visualFocus)
            ringed = true;
    }
    function onActiveFocusChanged() {
        if (!control.activeFocus)
            return;
        const givenBack = control.focusReason === Qt.OtherFocusReason
            || control.focusReason === Qt.ActiveWindowFocusReason
            || control.focusReason === Qt.PopupFocusReason;
        if (ringed && givenBack)
            control.focusReason = Qt.TabFocusReason;
        else
            ringed = control.visualFocus;
    }
    function onFocusChanged() {
        if (!control.focus)
            ringed = false;
    }
}
