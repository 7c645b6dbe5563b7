#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QtQmlIntegration/qqmlintegration.h>

class QWindow;

namespace Tarnwick::Desktop {

// A modeless window that belongs to another one (a history window, the popped-out assistant):
// the window manager keeps it above its owner, and it opens over the owner's centre, whole on
// the owner's screen.
class OwnedWindow : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Makes the window its owner's, before it is shown; `shrink` makes it no larger than the
    // screen's available area. Without an owner the window stays a window of its own.
    static void Own(QWindow *window, QWindow *owner, bool shrink = false);
    // Where a window of that size goes: its frame centred on the owner's frame, then moved
    // inside the available area as far as it fits (shrunk to fit with `shrink`). `frame` is the
    // window manager's frame around it.
    static QRect Placed(QSize size, QRect ownerFrame, QMargins frame, QRect available, bool shrink);

    Q_INVOKABLE void own(QWindow *window, QWindow *owner, bool shrink) const { Own(window, owner, shrink); }
};

} // namespace Tarnwick::Desktop
