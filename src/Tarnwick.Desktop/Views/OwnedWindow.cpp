#include "OwnedWindow.h"

#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace Tarnwick::Desktop {

void OwnedWindow::Own(QWindow *window, QWindow *owner, bool shrink)
{
    if (!window || !owner)
        return;
    window->setTransientParent(owner);
    // On X11 only a dialog-type window carries its transient parent to the window manager,
    // which then keeps it above its owner and out of the taskbar; a modeless dialog that can
    // still be minimised and maximised like any window.
    window->setFlags((window->flags() & ~Qt::WindowType_Mask) | Qt::Dialog | Qt::WindowTitleHint |
                     Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // Not shown yet, the window has no frame: the owner's is the best guess of the one it gets.
    const QScreen *screen = owner->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    window->setGeometry(Placed(window->size(), owner->frameGeometry(), owner->frameMargins(), available, shrink));
}

QRect OwnedWindow::Placed(QSize size, QRect ownerFrame, QMargins frame, QRect available, bool shrink)
{
    QSize outer = size.grownBy(frame);
    if (shrink && available.isValid())
        outer = outer.boundedTo(available.size());
    QRect placed(QPoint(), outer);
    placed.moveCenter(ownerFrame.center());
    if (available.isValid()) {
        // A window larger than the area keeps its title bar on the screen.
        placed.moveLeft(std::max(available.left(), std::min(placed.left(), available.right() + 1 - placed.width())));
        placed.moveTop(std::max(available.top(), std::min(placed.top(), available.bottom() + 1 - placed.height())));
    }
    return placed.marginsRemoved(frame);
}

} // namespace Tarnwick::Desktop
