#include "WindowPlacement.h"

#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace Tarnwick::Desktop {

QRect WindowPlacement::FirstGeometry(QSize wanted, QSize minimum, const QRect &area, const QMargins &frame)
{
    const QSize room = area.size().shrunkBy(frame);
    const QSize size(std::max(minimum.width(), std::min(wanted.width(), room.width())),
                     std::max(minimum.height(), std::min(wanted.height(), room.height())));
    const QSize framed = size.grownBy(frame);
    const QPoint frameCorner(area.left() + std::max(0, (area.width() - framed.width()) / 2),
                             area.top() + std::max(0, (area.height() - framed.height()) / 2));
    return QRect(frameCorner + QPoint(frame.left(), frame.top()), size);
}

void WindowPlacement::PlaceFirst(QWindow &window)
{
    const QScreen *screen = window.screen();
    if (!screen)
        return;
    const QRect geometry = FirstGeometry(window.size(), window.minimumSize(), screen->availableGeometry());
    window.resize(geometry.size());
    // By the frame's corner: a window manager puts a frame whose position is given where asked,
    // whatever the height of its title bar, where a content position would leave the bar to it.
    window.setFramePosition(geometry.topLeft() - QPoint(FrameAllowance.left(), FrameAllowance.top()));
}

} // namespace Tarnwick::Desktop
