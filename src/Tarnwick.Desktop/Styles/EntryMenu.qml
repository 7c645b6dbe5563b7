import QtQuick
import QtQuick.Controls
import Tarnwick.Desktop

// A menu of MenuEntry items, as wide as its widest entry with its key gesture: the list inside
// a menu takes no width from its entries, so a long one would be cut at the menu's least width.
Menu {
    id: menu

    delegate: MenuEntry {}
    contentWidth: {
        let widest = 0;
        for (let i = 0; i < menu.count; ++i) {
            const entry = menu.itemAt(i);
            if (entry)
                widest = Math.max(widest, entry.implicitWidth);
        }
        return widest;
    }
}
