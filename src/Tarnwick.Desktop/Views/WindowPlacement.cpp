#include "WindowPlacement.h"

#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace Tarnwick::Desktop {

QRect WindowPlacement::Placed(QSize wanted, QSize minimum, const QRect &over, const QMargins &frame, const QRect &area)
{
    const QSize room = area.isValid() ? area.size().shrunkBy(frame) : wanted;
    QRect placed(QPoint(), wanted.boundedTo(room).expandedTo(minimum).grownBy(frame));
    placed.moveCenter(over.center());
    if (area.isValid()) {
        placed.moveLeft(std::max(area.left(), std::min(placed.left(), area.right() + 1 - placed.width())));
        placed.moveTop(std::max(area.top(), std::min(placed.top(), area.bottom() + 1 - placed.height())));
    }
    return placed.marginsRemoved(frame);
}

QRect WindowPlacement::FirstGeometry(QSize wanted, QSize minimum, const QRect &area, const QMargins &frame)
{
    return Placed(wanted, minimum, area, frame, area);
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

void WindowPlacement::PlaceOver(QWindow &window, const QWindow &owner)
{
    // Not shown yet, the window has no frame: the owner's is the best guess of the one it gets.
    const QScreen *screen = owner.screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    window.setGeometry(Placed(window.size(), window.minimumSize(), owner.frameGeometry(), owner.frameMargins(), area));
}

} // namespace Tarnwick::Desktop
