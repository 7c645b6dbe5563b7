#include "ProgramInfo.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <QSysInfo>

#include <cstdlib>

namespace Tarnwick::Core {

namespace {

QString ArchitectureName()
{
    const QString arch = QSysInfo::currentCpuArchitecture();
    if (arch == QLatin1String("x86_64"))
        return QStringLiteral("X64");
    if (arch == QLatin1String("arm64"))
        return QStringLiteral("Arm64");
    if (arch == QLatin1String("i386"))
        return QStringLiteral("X86");
    return arch;
}

} // namespace

QString ProgramInfo::Version()
{
    QString version = QCoreApplication::instance() ? QCoreApplication::applicationVersion() : QString();
    // Nothing sets the application's version at start: the project's own version is built in, so
    // About, the log, crash reports and the support mail name the release that runs.
#ifdef TARNWICK_VERSION
    if (version.isEmpty())
        version = QStringLiteral(TARNWICK_VERSION);
#endif
    if (version.isEmpty())
        return QStringLiteral("unknown");
    return version.split(QLatin1Char('.')).mid(0, 3).join(QLatin1Char('.'));
}

QString ProgramInfo::System()
{
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + ArchitectureName() + QStringLiteral("), Qt ") +
           QString::fromLatin1(qVersion());
}

QString ProgramInfo::LocalTimeWithOffset(const QDateTime &when)
{
    const int seconds = when.offsetFromUtc();
    const int minutes = std::abs(seconds) / 60;
    return QLocale::c().toString(when, QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
           QStringLiteral("%1%2:%3")
               .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace Tarnwick::Core
