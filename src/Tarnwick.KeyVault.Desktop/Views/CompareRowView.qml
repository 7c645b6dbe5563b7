pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop
import Tarnwick.KeyVault.Desktop

// One secret of a comparison: the tick, the name with the "expected to differ" tag, and one
// cell per compared vault in equal shares, on the columns of the Compare view's header. It wears
// the "row" class (a line at its bottom, lit under the pointer) drawn with plain items: a new
// result or a filter keystroke makes or reuses a screenful of rows in one frame, so the tag is
// made only for rows that show it, the tool tips only on hover, and a reused row keeps its cell
// texts and only takes the new row's words. The list holds the keyboard: Space ticks its current
// row.
Item {
    id: line

    required property CompareRowViewModel row
    required property int index
    // The compared vaults; at least 1.
    required property int columnCount
    // The vaults' cells side by side, and how far the list has scrolled them sideways: the
    // tick and the name stay where they are.
    required property real cellsWidth
    required property real cellsShift
    // Each read of a row's cells makes the list anew: read once per row, into a plain array
    // (the list itself would read the row again on every index).
    readonly property var cells: line.row?.cells.slice() ?? []

    objectName: "compareRow:" + (line.row?.name ?? "")
    implicitHeight: rowContent.height + 12

    // Space on the list ticks or unticks its current row.
    function flip() {
        if (line.row)
            line.row.isTicked = !line.row.isTicked;
    }

    HoverHandler {
        id: rowHover
    }

    Rectangle {
        anchors.fill: parent
        color: rowHover.hovered ? Theme.chromeMediumLow : Theme.transparent
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.baseLow
        }
    }

    // The header's columns: the tick 32, the name 300, then the vaults' shares.
    Item {
        id: rowContent

        x: 12
        y: 6
        width: line.width - 24
        height: Math.max(rowTick.implicitHeight, nameText.implicitHeight, tagPart.height)

        CheckBox {
            id: rowTick

            objectName: "rowTick"
            width: 32
            y: (rowContent.height - height) / 2
            padding: 0
            // No text: without a label the box is one item less per row.
            contentItem: null
            checked: line.row?.isTicked ?? false
            // The list holds the keyboard, not the box: a click makes this the list's current row
            // and gives the list the keyboard, so the arrows go on from the row clicked.
            focusPolicy: Qt.NoFocus
            onToggled: {
                if (line.row)
                    line.row.isTicked = checked;
                line.ListView.view.currentIndex = line.index;
                line.ListView.view.forceActiveFocus(Qt.MouseFocusReason);
            }
            onHoveredChanged: {
                if (hovered) {
                    ToolTip.delay = 600;
                    ToolTip.show("Tick to copy this secret between vaults");
                } else {
                    ToolTip.hide();
                }
            }
        }
        Text {
            id: nameText

            objectName: "nameText"
            x: 32
            y: (rowContent.height - height) / 2
            // At most 200, and what the tag leaves of the name column.
            width: Math.min(200, implicitWidth, 300 - (tagPart.active ? tagPart.width : 0))
            textFormat: Text.PlainText
            color: Theme.foreground
            font.pixelSize: Theme.fontSize
            text: line.row?.name ?? ""
            elide: Text.ElideRight

            HoverHandler {
                onHoveredChanged: {
                    if (hovered) {
                        nameText.ToolTip.delay = 600;
                        nameText.ToolTip.show(nameText.text);
                    } else {
                        nameText.ToolTip.hide();
                    }
                }
            }
        }
        Loader {
            id: tagPart

            objectName: "expectedTag"
            x: nameText.x + Math.ceil(nameText.width)
            y: (rowContent.height - height) / 2
            active: line.row?.expectedToDiffer ?? false
            visible: active
            // From its own file: a component written inline here could not be made by a loader.
            source: active ? "CompareExpectedTag.qml" : ""
        }
        // The vaults' cells, cut at the name column so that a sideways scroll never draws one
        // over the name. The texts are placed by hand: one item fewer per row than a Row in a
        // clipping frame.
        Item {
            id: cellArea

            x: 332
            width: rowContent.width - x
            height: rowContent.height
            clip: true

            // One text per compared vault, kept while the row is reused.
            Repeater {
                model: line.columnCount

                Text {
                    required property int index

                    objectName: "cell"
                    x: index * width - line.cellsShift
                    y: (cellArea.height - height) / 2
                    width: line.cellsWidth / line.columnCount
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontSize
                    font.weight: Font.DemiBold
                    text: line.cells[index]?.text ?? ""
                    color: (line.cells[index]?.isMarker ?? false) ? Theme.baseMedium : Theme.foreground
                }
            }
        }
    }
}
