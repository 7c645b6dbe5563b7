#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

class QWindow;

namespace Tarnwick::Desktop {

// A modeless window that belongs to another one (a history window, the popped-out assistant):
// the window manager keeps it above its owner, and it opens over the owner's centre, whole on
// the owner's screen (WindowPlacement).
class OwnedWindow : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Makes the window its owner's and places it, before it is shown. Without an owner the
    // window stays a window of its own.
    static void Own(QWindow *window, QWindow *owner);

    Q_INVOKABLE void own(QWindow *window, QWindow *owner) const { Own(window, owner); }
};

} // namespace Tarnwick::Desktop
