#pragma once

#include <QGuiApplication>

namespace Tarnwick::Desktop {

// The application object of the desktop programs. Its event delivery is the last boundary
// on the UI thread: a failure that a handler let escape is caught here and goes to the crash
// handling instead of unwinding through Qt's event loop.
class DesktopApplication : public QGuiApplication
{
    Q_OBJECT

public:
    DesktopApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace Tarnwick::Desktop
