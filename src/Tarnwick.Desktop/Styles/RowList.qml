import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// A list whose rows are reached from the keyboard through the list itself: it takes the focus
// in the Tab order, Up and Down move its current row, which scrolls into view and carries the
// focus ring, and Tab leaves it. Rows past the fold do not exist, so they could never be in the
// Tab chain themselves.
//
// A row with buttons puts them in the Tab order only while it is the current row, or while one
// holds the keyboard (`activeFocusOnTab: ListView.isCurrentItem || activeFocus`; an item cannot
// leave the Tab order while it holds the keyboard): Tab from the list goes through the current
// row's buttons and then on out of the list, and Shift+Tab from the first of them comes back to
// the list. The row that takes the keyboard otherwise (a click on one of its buttons, a box it
// opens) becomes the current one, so the ring follows the keyboard and the list keeps that row
// while it is scrolled away. Nothing in a row keeps its focus once the keyboard has
// left it, so a row made current again, or the list Tabbed back to, gives the keyboard to the list.
ListView {
    id: rowList

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick
    activeFocusOnTab: true
    // Up and Down are the list's own, so that the view follows at once (below).
    keyNavigationEnabled: false
    ScrollBar.vertical: ListScrollBar {}
    // The current row, for the rows' own key functions: a row that can be ticked has `flip`.
    readonly property var currentRow: currentItem

    // Without a highlight the view does not follow its current row by itself. A row made for
    // the move settles its height only after it is laid out, and the rows above it move with
    // it, so the view keeps following the row until the user scrolls.
    property bool followsCurrent: false
    function showCurrent() {
        const row = currentItem;
        if (!row)
            return;
        if (row.y < contentY)
            contentY = row.y;
        else if (row.y + row.height > contentY + height)
            contentY = row.y + row.height - height;
    }
    function moveTo(index) {
        if (count === 0)
            return;
        currentIndex = Math.max(0, Math.min(count - 1, index));
        positionViewAtIndex(currentIndex, ListView.Contain);
        followsCurrent = true;
        showCurrent();
    }
    Connections {
        target: rowList.currentItem
        enabled: rowList.followsCurrent
        function onYChanged() {
            rowList.showCurrent();
        }
        function onHeightChanged() {
            rowList.showCurrent();
        }
    }
    onMovementStarted: followsCurrent = false
    // A band that grows beside the list (a status line) takes its room from the list's bottom.
    onHeightChanged: {
        if (followsCurrent)
            showCurrent();
    }

    // The row under the item: the list's delegate that holds it, or null.
    function rowOf(item: Item): Item {
        for (let at = item; at; at = at.parent) {
            if (at.parent === rowList.contentItem)
                return at;
        }
        return null;
    }
    // The row that holds the keyboard is the current one.
    function followFocus() {
        if (!rowList.activeFocus)
            return;
        const focused = rowList.Window.activeFocusItem;
        const row = rowList.rowOf(focused);
        if (!row || row === rowList.currentItem)
            return;
        const at = rowList.indexAt(row.x + row.width / 2, row.y + row.height / 2);
        if (at < 0)
            return;
        rowList.currentIndex = at;
        // The list hands the keyboard to its new current row as a whole; it stays where it was.
        if (!focused.activeFocus)
            focused.forceActiveFocus();
    }
    // A row is a focus scope: a button or row that kept its focus would take the keyboard again
    // whenever the list makes that row current or Tab comes back to the list. So nothing in a row
    // keeps the focus once the keyboard has left it, unless the window itself lost the keyboard (a
    // dialog over it), which gives it back where it was.
    function forgetFocus(item: Item) {
        if (item.activeFocus)
            return;
        item.focus = false;
        const children = item.children;
        for (let i = 0; i < children.length; ++i)
            rowList.forgetFocus(children[i]);
    }
    // Only once the keyboard has settled: on its way to a row's button it passes by the list
    // while the button already holds the row's focus.
    Timer {
        id: rowsForget
        interval: 0
        onTriggered: rowList.forgetRowsFocus()
    }
    function forgetRowsFocus() {
        if (!rowList.Window.active || !rowList.contentItem)
            return;
        const rows = rowList.contentItem.children;
        for (let i = 0; i < rows.length; ++i)
            rowList.forgetFocus(rows[i]);
    }
    // The list takes the keyboard itself, from whatever in a row held it.
    function giveBackKeyboard() {
        const focused = rowList.Window.activeFocusItem;
        const row = focused ? rowList.rowOf(focused) : null;
        for (let at = focused; row && at; at = at.parent) {
            at.focus = false;
            if (at === row)
                break;
        }
        rowList.forceActiveFocus(Qt.OtherFocusReason);
    }
    // The window tells once the keyboard has settled, also when it came from outside the list.
    Connections {
        target: rowList.Window.window
        function onActiveFocusItemChanged() {
            rowsForget.restart();
            rowList.followFocus();
        }
    }

    // Shift+Tab from the first of the current row's items comes back to the list: the item would
    // move the keyboard itself before its parents see the key, and its chain passes over the list,
    // which holds the row, to the item before it. So the list takes it as the key is announced,
    // and then lets the key itself go by.
    property bool backtabTaken: false
    Keys.onShortcutOverride: function (event) {
        const focused = rowList.Window.activeFocusItem;
        const row = focused ? rowList.rowOf(focused) : null;
        const before = row && focused !== row && event.key === Qt.Key_Backtab ? focused.nextItemInFocusChain(false) : null;
        if (!before || rowList.rowOf(before) === row) {
            event.accepted = false;
            return;
        }
        rowList.giveBackKeyboard();
        rowList.backtabTaken = true;
        event.accepted = true;
    }
    Keys.onBacktabPressed: function (event) {
        event.accepted = rowList.backtabTaken;
        rowList.backtabTaken = false;
    }

    // Up and Down move on from the current row, also from one of its buttons (the list then hands
    // the keyboard to the new current row). A box that is typed in keeps them: in a multi-line box
    // they move the caret, and a one-line box keeps the keyboard.
    function step(event: KeyEvent, by: int) {
        const focused = rowList.Window.activeFocusItem;
        if ((focused as TextInput) !== null || (focused as TextEdit) !== null) {
            event.accepted = false;
            return;
        }
        if (focused && focused !== rowList.currentItem && rowList.rowOf(focused))
            rowList.giveBackKeyboard();
        rowList.moveTo(rowList.currentIndex + by);
    }
    Keys.onUpPressed: function (event) {
        rowList.step(event, -1);
    }
    Keys.onDownPressed: function (event) {
        rowList.step(event, 1);
    }
    // Rows that came after the list was made leave it without a current row, also when they come
    // while it holds the keyboard (a window that opens on its list while the rows are read).
    function ringFirstRow() {
        if (activeFocus && currentIndex < 0 && count > 0)
            currentIndex = 0;
    }
    onActiveFocusChanged: ringFirstRow()
    onCountChanged: ringFirstRow()
    Keys.onSpacePressed: function (event) {
        const row = rowList.currentRow;
        if (row && typeof row.flip === "function")
            row.flip();
        else
            event.accepted = false;
    }

    // The current row's ring, in the content so that it scrolls with the rows, and over them so
    // that a row's own background never hides it. A list without rows rings its whole view, so
    // that the keyboard shows there too.
    Rectangle {
        readonly property Item row: rowList.currentItem

        objectName: "rowFocus"
        parent: rowList.contentItem
        z: 2
        x: row ? row.x : rowList.contentX
        y: row ? row.y : rowList.contentY
        width: row ? row.width : rowList.width
        height: row ? row.height : rowList.height
        radius: 2
        color: Theme.transparent
        border.color: Theme.focusOutline
        border.width: 2
        visible: rowList.activeFocus && (row !== null || rowList.count === 0)
    }
}
