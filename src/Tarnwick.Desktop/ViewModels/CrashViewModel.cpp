#include "CrashViewModel.h"

#include "Tarnwick.Desktop/Crash/CrashReport.h"

#include "Tarnwick.Core/MakerInfo.h"
#include "Tarnwick.Core/TarnwickPaths.h"

namespace Tarnwick::Desktop {

namespace {

QString Support()
{
    return QString::fromLatin1(Core::MakerInfo::SupportAddress);
}

// The maker's web site, which the About window shows and opens.
const QLatin1String MakerWebsite("https://www.tarnwick.com");
const QLatin1String MakerWebsiteText("www.tarnwick.com");

} // namespace

CrashViewModel::CrashViewModel(QString appName, QString report, bool lastTime, QObject *parent)
    : QObject(parent), m_appName(std::move(appName)), m_report(std::move(report)), m_lastTime(lastTime)
{
}

QString CrashViewModel::Heading() const
{
    return m_appName + (m_lastTime ? QStringLiteral(" closed unexpectedly last time")
                                   : QStringLiteral(" hit a problem it did not expect"));
}

QString CrashViewModel::Note() const
{
    const QString send =
        QStringLiteral("To help us fix it, copy the details and send them to ") + Support() + QLatin1Char('.');
    if (m_lastTime)
        return QStringLiteral("Here is what happened. ") + send;
    return QStringLiteral("You can keep working, but if something looks wrong, close the app and open it again. ") +
           send;
}

QString CrashViewModel::EmailSubject() const
{
    return m_appName + QLatin1Char(' ') + CrashReport::Version() + QStringLiteral(" crash");
}

QString CrashViewModel::EmailToolTip() const
{
    return QStringLiteral("Write to ") + Support() + QStringLiteral(", then paste the details");
}

QString CrashViewModel::EmailLink() const
{
    return Core::TarnwickLinks::SupportMail(EmailSubject());
}

void CrashViewModel::markCopied()
{
    const QString copied = QStringLiteral("Copied.");
    if (m_statusText == copied)
        return;
    m_statusText = copied;
    emit statusTextChanged();
}

AboutViewModel::AboutViewModel(QString appName, QString note, QObject *parent)
    : QObject(parent), m_appName(std::move(appName)), m_note(std::move(note))
{
}

QString AboutViewModel::VersionText() const
{
    return QStringLiteral("Version ") + CrashReport::Version();
}

QString AboutViewModel::WebsiteText() const
{
    return MakerWebsiteText;
}

QString AboutViewModel::WebsiteAddress() const
{
    return MakerWebsite;
}

QString AboutViewModel::SupportText() const
{
    return Support();
}

QString AboutViewModel::SupportLink() const
{
    return Core::TarnwickLinks::SupportMail(m_appName + QLatin1Char(' ') + CrashReport::Version());
}

} // namespace Tarnwick::Desktop
