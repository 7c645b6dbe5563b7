import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// A list whose rows are reached from the keyboard through the list itself: it takes the focus
// in the Tab order, Up and Down move its current row, which scrolls into view and carries the
// focus ring, and Tab leaves it. Rows past the fold do not exist, so they could never be in the
// Tab chain themselves.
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
    Keys.onUpPressed: rowList.moveTo(currentIndex - 1)
    Keys.onDownPressed: rowList.moveTo(currentIndex + 1)
    // Rows that came after the list was made leave it without a current row.
    onActiveFocusChanged: {
        if (activeFocus && currentIndex < 0 && count > 0)
            currentIndex = 0;
    }
    Keys.onSpacePressed: function (event) {
        const row = rowList.currentRow;
        if (row && typeof row.flip === "function")
            row.flip();
        else
            event.accepted = false;
    }

    // The current row's ring, in the content so that it scrolls with the rows, and over them so
    // that a row's own background never hides it.
    Rectangle {
        objectName: "rowFocus"
        parent: rowList.contentItem
        z: 2
        x: rowList.currentItem ? rowList.currentItem.x : 0
        y: rowList.currentItem ? rowList.currentItem.y : 0
        width: rowList.currentItem ? rowList.currentItem.width : 0
        height: rowList.currentItem ? rowList.currentItem.height : 0
        radius: 2
        color: Theme.transparent
        border.color: Theme.focusOutline
        border.width: 2
        visible: rowList.activeFocus && rowList.currentItem !== null
    }
}
