import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Tarnwick.Desktop

// Every window of the application: the Theme's colours as the palette, which the Fusion
// controls paint with, and the base font size.
ApplicationWindow {
    id: window

    // Enter presses the focused push button, as Space does. Menu items and the lines of a list
    // answer it themselves (a list opens its line).
    property bool pressesFocusedButton: true
    readonly property T.AbstractButton focusedButton: {
        const focused = window.activeFocusItem;
        return focused instanceof T.AbstractButton && !(focused instanceof T.MenuItem)
            && !(focused instanceof T.ItemDelegate) && !focused.checkable ? focused : null;
    }

    // What takes the keyboard, with its ring, when the window opens: a form's first box, a list
    // window's list, or else the default button. It is given at the window's first activation,
    // which would take a ring given earlier away; a window that places the keyboard itself does
    // so on `firstActivated`.
    property Item firstFocus: null
    property bool firstActivationSeen: false
    signal firstActivated()
    onActiveChanged: {
        if (!window.active || window.firstActivationSeen)
            return;
        window.firstActivationSeen = true;
        if (window.firstFocus)
            window.firstFocus.forceActiveFocus(Qt.TabFocusReason);
        window.firstActivated();
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: window.pressesFocusedButton && window.focusedButton !== null
        onActivated: {
            const button = window.focusedButton;
            if (button && button.enabled && button.visible)
                button.clicked();
        }
    }

    color: Theme.background
    font.pixelSize: Theme.fontSize

    palette.window: Theme.background
    palette.windowText: Theme.foreground
    palette.base: Theme.inputBackground
    palette.alternateBase: Theme.chromeMediumLow
    palette.text: Theme.foreground
    palette.button: Theme.controlBackground
    palette.buttonText: Theme.foreground
    palette.brightText: Theme.foreground
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.accentText
    palette.placeholderText: Theme.baseMedium
    palette.toolTipBase: Theme.chromeMediumLow
    palette.toolTipText: Theme.foreground
    palette.link: Theme.link
    palette.light: Theme.controlBackground
    palette.midlight: Theme.controlBackground
    palette.mid: Theme.controlBorder
    palette.dark: Theme.controlBorder
    palette.shadow: Theme.controlBorder
    palette.disabled.windowText: Theme.disabledText
    palette.disabled.text: Theme.disabledText
    palette.disabled.buttonText: Theme.disabledText
    palette.disabled.highlightedText: Theme.disabledText
}
