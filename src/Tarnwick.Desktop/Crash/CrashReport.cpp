#include "CrashReport.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Diagnostics/SecretScrubber.h"
#include "Tarnwick.Core/MakerInfo.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <QSysInfo>

namespace Tarnwick::Desktop {

namespace {

QString Architecture()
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

QString Offset(const QDateTime &when)
{
    const int seconds = when.offsetFromUtc();
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString CrashReport::Version()
{
    const QString version = QCoreApplication::instance() ? QCoreApplication::applicationVersion() : QString();
    if (version.isEmpty())
        return QStringLiteral("unknown");
    return version.split(QLatin1Char('.')).mid(0, 3).join(QLatin1Char('.'));
}

QString CrashReport::Build(const QString &appName, const std::exception_ptr &failure, const QDateTime &when,
                           bool keepsGoing)
{
    const QString end = QStringLiteral("\r\n");
    const std::optional<QString> log = Core::DiagnosticLog::CurrentFile();
    QString report;
    report += appName + QLatin1Char(' ') + Version() + end;
    report += QStringLiteral("When: ") + QLocale::c().toString(when, QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + Offset(when)
        + end;
    report += QStringLiteral("System: ") + QSysInfo::prettyProductName() + QStringLiteral(" (") + Architecture()
        + QStringLiteral("), Qt ") + QString::fromLatin1(qVersion()) + end;
    report += QStringLiteral("Where: ")
        + (keepsGoing ? QStringLiteral("the screen's thread; the app kept going")
                      : QStringLiteral("a background thread; the app had to close"))
        + end;
    report += QStringLiteral("Diagnostics log: ") + log.value_or(QStringLiteral("off")) + end;
    report += QStringLiteral("Support: ") + QString::fromLatin1(Core::MakerInfo::SupportAddress) + end;
    report += end;
    report += (failure ? Core::DiagnosticLog::Describe(failure) : QStringLiteral("unknown failure")) + end;
    return Core::SecretScrubber::Scrub(report);
}

} // namespace Tarnwick::Desktop
