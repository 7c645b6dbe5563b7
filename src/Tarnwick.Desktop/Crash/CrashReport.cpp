#include "CrashReport.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Diagnostics/ProgramInfo.h"
#include "Tarnwick.Core/Diagnostics/SecretScrubber.h"
#include "Tarnwick.Core/MakerInfo.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <QSysInfo>

namespace Tarnwick::Desktop {

QString CrashReport::Version()
{
    return Core::ProgramInfo::Version();
}

QString CrashReport::Build(const QString &appName, const std::exception_ptr &failure, const QDateTime &when,
                           bool keepsGoing)
{
    const QString end = QStringLiteral("\r\n");
    const std::optional<QString> log = Core::DiagnosticLog::CurrentFile();
    QString report;
    report += appName + QLatin1Char(' ') + Version() + end;
    report += QStringLiteral("When: ") + Core::ProgramInfo::LocalTimeWithOffset(when) + end;
    report += QStringLiteral("System: ") + Core::ProgramInfo::System() + end;
    report += QStringLiteral("Where: ") +
              (keepsGoing ? QStringLiteral("the screen's thread; the app kept going")
                          : QStringLiteral("a background thread; the app had to close")) +
              end;
    report += QStringLiteral("Diagnostics log: ") + log.value_or(QStringLiteral("off")) + end;
    report += QStringLiteral("Support: ") + QString::fromLatin1(Core::MakerInfo::SupportAddress) + end;
    report += end;
    report += (failure ? Core::DiagnosticLog::Describe(failure) : QStringLiteral("unknown failure")) + end;
    return Core::SecretScrubber::Scrub(report);
}

} // namespace Tarnwick::Desktop
