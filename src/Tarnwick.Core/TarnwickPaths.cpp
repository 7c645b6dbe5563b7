#include "TarnwickPaths.h"

#include "MakerInfo.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace Tarnwick::Core {

namespace {

std::mutex g_overrideMutex;
std::optional<QString> g_override;

QString LocalDataFolder()
{
    // The XDG base directory rule: an absolute XDG_DATA_HOME, else ~/.local/share.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/share"));
}

bool IsUnreserved(uchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

} // namespace

QString TarnwickPaths::AppDataFolder()
{
    {
        std::lock_guard lock(g_overrideMutex);
        if (g_override)
            return *g_override;
    }
    return QDir(LocalDataFolder()).filePath(QString::fromLatin1(MakerInfo::FolderWord));
}

void TarnwickPaths::SetAppDataFolderOverride(std::optional<QString> folder)
{
    std::lock_guard lock(g_overrideMutex);
    g_override = std::move(folder);
}

QString TarnwickLinks::Help(const QString &topic)
{
    return QString::fromLatin1(MakerInfo::HelpBaseAddress) + topic.trimmed();
}

QString TarnwickLinks::SupportMail(const std::optional<QString> &subject)
{
    QString link = QStringLiteral("mailto:") + QString::fromLatin1(MakerInfo::SupportAddress);
    if (!subject || subject->trimmed().isEmpty())
        return link;
    QString encoded;
    for (const char byte : subject->trimmed().toUtf8()) {
        const auto c = static_cast<uchar>(byte);
        if (IsUnreserved(c))
            encoded += QLatin1Char(static_cast<char>(c));
        else
            encoded += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    return link + QStringLiteral("?subject=") + encoded;
}

} // namespace Tarnwick::Core
