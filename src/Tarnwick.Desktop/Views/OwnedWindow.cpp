#include "OwnedWindow.h"

#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace Tarnwick::Desktop {

void OwnedWindow::Own(QWindow *window, QWindow *owner)
{
    if (!window || !owner)
        return;
    window->setTransientParent(owner);
    // On X11 only a dialog-type window carries its transient parent to the window manager,
    // which then keeps it above its owner and out of the taskbar; a modeless dialog that can
    // still be minimised and maximised like any window.
    window->setFlags((window->flags() & ~Qt::WindowType_Mask) | Qt::Dialog | Qt::WindowTitleHint
                     | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // Not shown yet, the window has no frame: the owner's is the best guess of the one it gets.
    const QScreen *screen = owner->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    window->setGeometry(Placed(window->size(), owner->frameGeometry(), owner->frameMargins(), available));
}

QRect OwnedWindow::Placed(QSize size, QRect ownerFrame, QMargins frame, QRect available)
{
    QSize outer = size.grownBy(frame);
    if (available.isValid())
        outer = outer.boundedTo(available.size());
    QRect placed(QPoint(), outer);
    placed.moveCenter(ownerFrame.center());
    if (available.isValid()) {
        placed.moveLeft(std::clamp(placed.left(), available.left(), available.right() + 1 - placed.width()));
        placed.moveTop(std::clamp(placed.top(), available.top(), available.bottom() + 1 - placed.height()));
    }
    return placed.marginsRemoved(frame);
}

} // namespace Tarnwick::Desktop
