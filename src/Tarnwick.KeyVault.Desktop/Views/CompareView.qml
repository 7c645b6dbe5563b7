pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tarnwick.Desktop
import Tarnwick.KeyVault.Desktop

// The Compare tab: the vault tick list on the left; on the right the filter and switches, the
// copy card, the column headings and the rows, one cell per compared vault in equal shares.
// Every tick, switch and chooser shows the view model's state and writes it back on the user's
// action only, so a model reset never writes a stale index back.
Item {
    id: view

    required property CompareViewModel viewModel
    // Read once per change, not once per cell: each read of the list copies it.
    readonly property int columnCount: Math.max(1, viewModel.columns.length)
    // Each vault's column keeps room for a cell ("yes", "off", "#12") and a readable heading;
    // when the columns do not fit beside the names, the headings and the rows scroll sideways.
    readonly property int narrowestCell: 80
    // The tick and the name before the vaults' columns, and the rows' inset on each side.
    readonly property int namesWidth: 32 + 300
    readonly property int inset: 12
    readonly property real tableWidth: Math.max(rowList.width, 2 * inset + namesWidth + columnCount * narrowestCell)
    readonly property real cellWidth: (tableWidth - 2 * inset - namesWidth) / columnCount

    RowLayout {
        id: body

        anchors.fill: parent
        anchors.margins: 12
        spacing: 0

        // The tick list.
        ColumnLayout {
            Layout.preferredWidth: 260
            Layout.maximumWidth: 260
            // The rest of the tab gives way first: in the smallest window the names stay readable.
            Layout.minimumWidth: 180
            Layout.fillHeight: true
            Layout.rightMargin: 12
            spacing: 0

            ColumnLabel {
                Layout.bottomMargin: 6
                text: "VAULTS"
            }

            RowList {
                objectName: "compareChoices"
                Layout.fillWidth: true
                Layout.fillHeight: true
                model: view.viewModel.choices

                delegate: VaultTick {
                    namePrefix: "compareChoice:"
                }
            }

            AccentButton {
                objectName: "compareButton"
                Layout.fillWidth: true
                Layout.topMargin: 10
                text: "Compare"
                enabled: view.viewModel.compareCommand.canExecute
                onClicked: view.viewModel.compareCommand.execute()
            }
        }

        // The result.
        ColumnLayout {
            id: result

            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // Nested layouts fill both ways by default: only the rows take the spare height.
            ColumnLayout {
                id: controls

                Layout.fillWidth: true
                Layout.fillHeight: false
                Layout.bottomMargin: 10
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 16

                    TextField {
                        objectName: "compareFilter"
                        Layout.fillWidth: true
                        placeholderText: "Filter secrets"
                        text: view.viewModel.filter
                        onTextEdited: view.viewModel.filter = text
                    }
                    Switch {
                        objectName: "compareValuesSwitch"
                        text: "Compare values"
                        enabled: !view.viewModel.isBusy
                        checked: view.viewModel.compareValues
                        onToggled: view.viewModel.compareValues = checked
                    }
                    Switch {
                        objectName: "showAllSwitch"
                        text: "Show all"
                        checked: view.viewModel.showAll
                        onToggled: view.viewModel.showAll = checked
                    }
                }

                MutedLabel {
                    objectName: "compareHint"
                    Layout.fillWidth: true
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    text: "yes means the secret is in that vault and - means it is missing. With Compare values on, the same letter means the same value; off is disabled and ? is not readable. Values are compared inside Tarnwick and never shown. Rules from the rules file in Settings are applied."
                }

                Label {
                    textFormat: Text.PlainText
                    objectName: "compareSummary"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    visible: view.viewModel.summary !== null
                    text: view.viewModel.summary ?? ""
                }

                // The copy card's place: the card is drawn here, but comes after the rows in the
                // Tab order (below).
                Item {
                    id: cardSlot

                    Layout.fillWidth: true
                    implicitWidth: copyCard.implicitWidth
                    implicitHeight: copyCard.implicitHeight
                    visible: view.viewModel.hasTicked
                }
            }

            // Column headings over the rows' columns: the tick, the name, one share per vault. The
            // vaults' headings follow the rows when those scroll sideways; SECRET stays.
            Item {
                objectName: "compareHeader"
                Layout.fillWidth: true
                Layout.fillHeight: false
                Layout.bottomMargin: 6
                implicitHeight: secretHeading.implicitHeight

                ColumnLabel {
                    id: secretHeading

                    objectName: "secretHeading"
                    x: view.inset + 32
                    width: 300
                    text: "SECRET"
                }
                Item {
                    x: view.inset + view.namesWidth
                    width: rowList.width - 2 * view.inset - view.namesWidth
                    height: parent.height
                    clip: true

                    Row {
                        x: -rowList.contentX

                        Repeater {
                            model: view.viewModel.columns

                            ColumnLabel {
                                id: heading

                                required property string modelData

                                objectName: "heading:" + modelData
                                width: view.cellWidth
                                // A gap between neighbours; names that differ only at their end
                                // (kv-payments-dev, -prod) stay told apart.
                                leftPadding: 4
                                rightPadding: 4
                                horizontalAlignment: Text.AlignHCenter
                                elide: Text.ElideMiddle
                                text: modelData
                                ToolTip.visible: headingHover.hovered
                                ToolTip.text: modelData
                                ToolTip.delay: 600

                                HoverHandler {
                                    id: headingHover
                                }
                            }
                        }
                    }
                }
            }

            // The rows, or the busy note while a comparison or a copy runs. The list scrolls
            // sideways through the vaults' columns while each row keeps its tick and name in
            // place; the sideways bar sits in a strip of its own under the rows. Up and Down move
            // between the rows, Space ticks the current one, and Tab goes on to the copy card.
            Item {
                id: rowsArea

                Layout.fillWidth: true
                Layout.fillHeight: true

                BusyNote {
                    objectName: "compareBusy"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 12
                    text: view.viewModel.busyText
                    shown: view.viewModel.isBusy
                }

                RowList {
                    id: rowList

                    objectName: "compareRows"
                    anchors.fill: parent
                    anchors.bottomMargin: sideways.visible ? sideways.height : 0
                    visible: !view.viewModel.isBusy
                    model: view.viewModel.rows
                    flickableDirection: Flickable.AutoFlickIfNeeded
                    contentWidth: view.tableWidth
                    reuseItems: true
                    // The rows are made for what shows, not for a band around it: a reset or a
                    // filter keystroke makes or reuses only the rows of its frame.
                    cacheBuffer: 0
                    ScrollBar.horizontal: ListScrollBar {
                        id: sideways

                        objectName: "compareSideways"
                        parent: rowsArea
                        y: rowsArea.height - height
                        width: rowsArea.width
                        visible: rowList.visible && rowList.contentWidth > rowList.width
                    }

                    delegate: CompareRowView {
                        // Against the content's sideways shift: the row stays over the list,
                        // and only its cells follow the scroll.
                        x: rowList.contentX
                        width: rowList.width
                        cellsWidth: view.tableWidth - 2 * view.inset - view.namesWidth
                        cellsShift: rowList.contentX
                        columnCount: view.columnCount
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: false
                Layout.topMargin: 10
                spacing: 6

                ErrorLabel {
                    objectName: "compareError"
                    Layout.fillWidth: true
                    text: view.viewModel.error ?? ""
                }
                StatusNote {
                    objectName: "compareStatus"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: view.viewModel.status ?? ""
                }
            }
        }
    }

    // Tab goes from the rows on to the card: it follows them among the tab's items, and is
    // placed over its slot above the headings.
    Card {
        id: copyCard

        objectName: "copyCard"
        x: body.x + result.x + controls.x + cardSlot.x
        y: body.y + result.y + controls.y + cardSlot.y
        width: cardSlot.width
        leftPadding: 12
        rightPadding: 12
        topPadding: 8
        bottomPadding: 8
        visible: view.viewModel.hasTicked
        // The card goes with the last tick (Clear, or a copy, whose comparison reads the rows anew),
        // and its hidden button would keep the keyboard: the rows take it back, once they show.
        // When the window was not the active one as the card went (the user went elsewhere while
        // the copy ran), the hidden button gets the keyboard back with the window: the rows take it
        // then.
        function giveRowsTheKeyboard() {
            if (!visible && activeFocus && rowList.visible)
                rowList.forceActiveFocus(Qt.OtherFocusReason);
        }
        onVisibleChanged: giveRowsTheKeyboard()
        onActiveFocusChanged: giveRowsTheKeyboard()

        Connections {
            target: rowList
            function onVisibleChanged() {
                copyCard.giveRowsTheKeyboard();
            }
        }

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 6

            // Wraps onto a second line where the tab is too narrow for one.
            Flow {
                objectName: "copyLine"
                Layout.fillWidth: true
                spacing: 10

                Label {
                    textFormat: Text.PlainText
                    objectName: "tickedText"
                    height: sourceChooser.height
                    verticalAlignment: Text.AlignVCenter
                    text: view.viewModel.tickedCount + " ticked. Copy from"
                }
                ComboBox {
                    id: sourceChooser
                    objectName: "sourceChooser"
                    width: Math.max(200, implicitWidth)
                    model: view.viewModel.columns
                    currentIndex: view.viewModel.sourceIndex
                    onActivated: function (index) {
                        view.viewModel.sourceIndex = index;
                    }
                }
                AccentButton {
                    objectName: "syncButton"
                    text: "Copy to the other vaults..."
                    enabled: view.viewModel.syncCommand.canExecute
                    onClicked: view.viewModel.syncCommand.execute()
                }
                CommandLink {
                    objectName: "clearTicksLink"
                    height: sourceChooser.height
                    text: "Clear"
                    command: view.viewModel.clearTicksCommand
                }
            }
            MutedLabel {
                objectName: "sourceNote"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                visible: view.viewModel.sourceNote !== null
                text: view.viewModel.sourceNote ?? ""
            }
        }
    }
}
