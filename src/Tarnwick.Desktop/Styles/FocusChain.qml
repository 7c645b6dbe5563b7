pragma Singleton
import QtQml
import QtQuick

// A text area takes Tab and Shift+Tab for itself: a tab character typed into the text, and the
// keyboard held in the box for good. The boxes of this application have no use for a tab, so
// there the keys move the focus on and back, as in every other box.
QtObject {
    // For Tab or Shift+Tab in `item`, gives the focus to the next (or previous) item of the focus
    // chain and takes the key; answers whether it did. Any other key is left alone.
    function moveOnTab(item: Item, event: KeyEvent): bool {
        if (event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab)
            return false;
        const back = event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier) !== 0;
        const next = item.nextItemInFocusChain(!back);
        if (next)
            next.forceActiveFocus(back ? Qt.BacktabFocusReason : Qt.TabFocusReason);
        event.accepted = true;
        return true;
    }
}
