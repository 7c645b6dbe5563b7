import QtQml

// The editor's one column grid, shared by the headings and every row in every state: the name,
// the value, the date and the button strip, 12 apart. The strip keeps its width and sits at the
// right end; the name column gives way first (to 90, its text elided) so the value keeps room,
// and in a window too narrow for all four the date column goes. Narrower still, the strip folds
// into its "..." button, whose menu then holds every action of the row, and a shown value or the
// open editor goes under the name, across the row, where it can be read.
QtObject {
    // The width of a row's content (the row without its padding).
    property real width: 0

    readonly property int spacing: 12
    readonly property int fullStripWidth: 242
    readonly property int foldedStripWidth: 40
    readonly property bool folded: width < fullStripWidth + narrowestName + narrowestValue + 2 * spacing
    readonly property int stripWidth: folded ? foldedStripWidth : fullStripWidth
    readonly property int widestName: 280
    readonly property int narrowestName: 90
    readonly property int narrowestValue: 120
    readonly property int dateWidth: width >= stripWidth + 96 + narrowestName + narrowestValue + 3 * spacing ? 96 : 0

    readonly property real stripX: Math.max(0, width - stripWidth)
    readonly property real dateX: dateWidth > 0 ? stripX - spacing - dateWidth : stripX
    readonly property real nameWidth: Math.max(narrowestName, Math.min(widestName, dateX - 2 * spacing - narrowestValue))
    readonly property real valueX: nameWidth + spacing
    readonly property real valueWidth: Math.max(0, dateX - spacing - valueX)

    // A shown value, the reading note, the editor: under the name once the strip has folded.
    readonly property bool valueUnderName: folded
    readonly property real acrossWidth: Math.max(0, dateX - spacing)
}
