#include "Launcher.h"

#include "Tarnwick.Desktop/Crash/DiagnosticsSwitch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlComponent>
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
    QQmlComponent probe(engine);
    probe.setData("import Qt.labs.folderlistmodel\nFolderListModel {}\n",
                  QUrl(QStringLiteral("qrc:/tarnwick/FilePickerProbe.qml")));
    return probe.isReady();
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
