#include "Launcher.h"

#include "Tarnwick.Desktop/Crash/DiagnosticsSwitch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QFileInfo>
#include <QQmlEngine>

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

bool Launcher::canPickFiles(QObject *context) const
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!engine)
        return false;
    // The module is found the way the engine finds it: a qmldir under one of its import paths.
    for (QString path : engine->importPathList()) {
        if (path.startsWith(QLatin1String("qrc:")))
            path = path.mid(3);
        if (QFileInfo::exists(path + QStringLiteral("/Qt/labs/folderlistmodel/qmldir")))
            return true;
    }
    return false;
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
