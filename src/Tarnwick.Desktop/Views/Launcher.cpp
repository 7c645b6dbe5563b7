#include "Launcher.h"

#include "Tarnwick.Desktop/Crash/DiagnosticsSwitch.h"

#include <QClipboard>
#include <QGuiApplication>

namespace Tarnwick::Desktop {

void Launcher::copyText(const QString &text)
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void Launcher::openLogsFolder(QWindow *window)
{
    LogsFolder::Open(window);
}

void Launcher::prepareDialog(QWindow *window)
{
    if (!window)
        return;
    window->setFlags(Qt::Dialog);
    window->setModality(Qt::WindowModal);
}

} // namespace Tarnwick::Desktop
