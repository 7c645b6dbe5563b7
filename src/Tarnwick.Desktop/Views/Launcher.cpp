#include "Launcher.h"

#include "Tarnwick.Desktop/Crash/DiagnosticsSwitch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>

namespace Tarnwick::Desktop {

QIcon Launcher::ProductIcon()
{
    return QIcon(QStringLiteral(":/qt/qml/Tarnwick/Desktop/Assets/tarnwick.ico"));
}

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
    window->setIcon(ProductIcon());
}

} // namespace Tarnwick::Desktop
