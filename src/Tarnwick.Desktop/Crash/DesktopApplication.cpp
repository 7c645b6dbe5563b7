#include "DesktopApplication.h"

#include "Tarnwick.Desktop/ViewModels/UiBoundary.h"

namespace Tarnwick::Desktop {

DesktopApplication::DesktopApplication(int &argc, char **argv) : QGuiApplication(argc, argv)
{
}

bool DesktopApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QGuiApplication::notify(receiver, event);
    } catch (...) {
        UiBoundary::Report(std::current_exception());
        return false;
    }
}

} // namespace Tarnwick::Desktop
