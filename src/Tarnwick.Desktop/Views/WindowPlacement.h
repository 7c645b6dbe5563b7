#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWindow;

namespace Tarnwick::Desktop {

// Where a window first opens: no larger than the screen's available area (the screen less its
// panels and docks), frame included, and centred in it.
class WindowPlacement
{
public:
    // The room a window manager's frame may take around a window before it is shown, when
    // nothing tells it yet: a title bar above, thin borders on the other sides.
    static constexpr QMargins FrameAllowance{8, 40, 8, 8};

    // The window's first geometry (its content, without the frame) for the wanted size within
    // the area: no larger than the area less the frame, never smaller than the minimum, with
    // the frame centred in the area (kept at its top-left corner when the window cannot fit).
    static QRect FirstGeometry(QSize wanted, QSize minimum, const QRect &area, const QMargins &frame = FrameAllowance);

    // Sizes and places the window, before it is first shown, on its screen's available area.
    static void PlaceFirst(QWindow &window);
};

} // namespace Tarnwick::Desktop
