pragma Singleton
import QtQuick
import Tarnwick.Desktop

// Every colour and font the views use. Colours that follow light or dark switch with
// Appearance.dark, so a theme change repaints every open window at once; the tag colours are
// the same in both.
QtObject {
    readonly property bool dark: Appearance.dark

    // The four theme brushes, close to the Fluent theme's values.
    readonly property color chromeMediumLow: dark ? "#2b2b2b" : "#f2f2f2"
    readonly property color baseLow: dark ? "#33ffffff" : "#33000000"
    readonly property color baseMedium: dark ? "#99ffffff" : "#99000000"
    readonly property color errorText: dark ? "#ff99a4" : "#c50500"

    // Window, text and control colours for the palette of every window.
    readonly property color background: dark ? "#202020" : "#ffffff"
    readonly property color foreground: dark ? "#ffffff" : "#000000"
    readonly property color controlBackground: dark ? "#2d2d2d" : "#fbfbfb"
    // Outlines of boxes, switches and buttons: at least 3:1 against the window and the controls.
    readonly property color controlBorder: dark ? "#7a7a7a" : "#8a8a8a"
    readonly property color outline: controlBorder
    readonly property color focusOutline: accent
    // Text of a control that cannot be used: plainly dimmer than the enabled text.
    readonly property color disabledText: dark ? "#6e6e6e" : "#a0a0a0"
    readonly property color inputBackground: dark ? "#1a1a1a" : "#ffffff"
    readonly property color accent: dark ? "#60cdff" : "#0067c0"
    readonly property color accentText: dark ? "#000000" : "#ffffff"
    readonly property color link: dark ? "#99ebff" : "#003e92"
    readonly property color transparent: "#00ffffff"

    // Fixed tag colours.
    readonly property color tagAmber: "#d9a300"
    readonly property color tagGreen: "#2e9e4f"
    readonly property color tagRed: "#d64545"
    readonly property color tagTextOnAmber: "#000000"
    readonly property color tagTextOnColour: "#ffffff"

    readonly property int fontSize: 14

    // The first installed family of the list wins; the generic family is the last resort.
    readonly property var monospaceFamilies: ["Cascadia Mono", "Consolas", "Menlo", "DejaVu Sans Mono"]
    readonly property string monospaceFamily: {
        const installed = Qt.fontFamilies();
        for (const family of monospaceFamilies) {
            if (installed.indexOf(family) >= 0)
                return family;
        }
        return "monospace";
    }
}
