#include "OwnedWindow.h"

#include "WindowPlacement.h"

#include <QWindow>

namespace Tarnwick::Desktop {

void OwnedWindow::Own(QWindow *window, QWindow *owner)
{
    if (!window || !owner)
        return;
    window->setTransientParent(owner);
    // On X11 only a dialog-type window carries its transient parent to the window manager,
    // which then keeps it above its owner and out of the taskbar; a modeless dialog that can
    // still be minimised and maximised like any window.
    window->setFlags((window->flags() & ~Qt::WindowType_Mask) | Qt::Dialog | Qt::WindowTitleHint |
                     Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    WindowPlacement::PlaceOver(*window, *owner);
}

} // namespace Tarnwick::Desktop
