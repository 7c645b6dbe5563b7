#include "DiagnosticsSwitch.h"

#include "Tarnwick.Desktop/Settings/SettingsStore.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Platform/PrivateFiles.h"
#include "Tarnwick.Core/TarnwickPaths.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace Tarnwick::Desktop {

void DiagnosticsSwitch::Follow(SettingsStore &store, const std::optional<QString> &folder)
{
    Apply(store.Current().Diagnostics, folder);
    QObject::connect(&store, &SettingsStore::changed, &store,
                     [&store, folder] { Apply(store.Current().Diagnostics, folder); });
}

void DiagnosticsSwitch::Apply(bool on, const std::optional<QString> &folder)
{
    if (on) {
        Core::DiagnosticLog::TurnOn(folder);
        return;
    }
    const std::optional<QString> asked = qEnvironmentVariableIsSet("TARNWICK_DIAGNOSTICS")
                                             ? std::optional<QString>(qEnvironmentVariable("TARNWICK_DIAGNOSTICS"))
                                             : std::nullopt;
    if (Core::DiagnosticLog::IsOn() && !Core::DiagnosticLog::IsAskedFor(asked))
        Core::DiagnosticLog::TurnOff();
}

QString LogsFolder::Path()
{
    return QDir(Core::TarnwickPaths::AppDataFolder()).filePath(QStringLiteral("logs"));
}

void LogsFolder::Open(QWindow *window)
{
    if (!window)
        return;
    const QString folder = Path();
    Core::PrivateFiles::MakeFolder(folder);
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace Tarnwick::Desktop
