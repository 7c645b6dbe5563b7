#include "Launcher.h"

#include "Tarnwick.Desktop/Crash/DiagnosticsSwitch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QFileInfo>
#include <QQmlEngine>
#include <QUrl>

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

QString Launcher::existingFileAddress(const QString &path) const
{
    const QFileInfo file(path);
    return file.isFile() ? QUrl::fromLocalFile(file.absoluteFilePath()).toString() : QString();
}

void Launcher::fillWithPopups(QWindow *window, const QColor &field)
{
    if (!window)
        return;
    // Qt's pickers are popups that the window owns; they keep themselves centred in it.
    for (QObject *child : window->findChildren<QObject *>(Qt::FindDirectChildrenOnly)) {
        if (child->inherits("QQuickPopup")) {
            child->setProperty("width", window->width());
            child->setProperty("height", window->height());
        }
    }
    for (QObject *bar : window->findChildren<QObject *>()) {
        if (!bar->inherits("QQuickFolderBreadcrumbBar"))
            continue;
        if (auto *background = qvariant_cast<QObject *>(bar->property("background")))
            background->setProperty("color", field);
    }
}

} // namespace Tarnwick::Desktop
