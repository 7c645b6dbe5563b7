#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWindow;

namespace Tarnwick::Desktop {

// Where a window opens: the one rule for the main window and for every window that belongs to
// it. A window keeps its size where it fits the screen's available area (the screen less its
// panels and docks), frame included; otherwise it takes the area, never below its minimum. It
// opens centred over what it belongs to (the main window over the area itself) and is moved to
// lie whole in the area.
class WindowPlacement
{
public:
    // The room a window manager's frame may take around a window before it is shown, when
    // nothing tells it yet: a title bar above, thin borders on the other sides.
    static constexpr QMargins FrameAllowance{8, 40, 8, 8};

    // The window's geometry (its content, without the frame) for the wanted size, with its frame
    // centred on `over` and then moved inside the area. A window that cannot fit even at its
    // minimum keeps its frame's top-left corner, so its title bar, in the area.
    static QRect Placed(QSize wanted, QSize minimum, const QRect &over, const QMargins &frame, const QRect &area);

    // The main window's first geometry: placed over the area itself.
    static QRect FirstGeometry(QSize wanted, QSize minimum, const QRect &area, const QMargins &frame = FrameAllowance);

    // Sizes and places the main window, before it is first shown, on its screen's available area.
    static void PlaceFirst(QWindow &window);
    // Sizes and places a window, before it is shown, over its owner on the owner's screen.
    static void PlaceOver(QWindow &window, const QWindow &owner);
};

} // namespace Tarnwick::Desktop
