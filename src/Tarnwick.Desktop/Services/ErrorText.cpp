#include "ErrorText.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Vault/KeyVault/ISecretClient.h"

#include <QStringList>

namespace Tarnwick::Desktop {

namespace {

QString RequestFailureText(const QString &message)
{
    QStringList lines = message.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.trimmed();
    if (!message.contains(QLatin1String("ForbiddenByFirewall"), Qt::CaseSensitive))
        return lines.first();
    const QLatin1String label("Client address:");
    for (const QString &line : lines) {
        if (line.startsWith(label, Qt::CaseSensitive)) {
            return QStringLiteral("The vault's firewall blocks your address ") + line.mid(label.size()).trimmed()
                + QStringLiteral(". Add it under the vault's Networking, or use an allowed network.");
        }
    }
    return QStringLiteral("The vault's firewall blocks your network. Add your address under the vault's Networking, "
                          "or use an allowed network.");
}

} // namespace

QString ErrorText::Short(const std::exception &failure)
{
    try {
        Core::DiagnosticLog::Error(QStringLiteral("Screen"), QStringLiteral("What the screen shows"), failure);
    } catch (...) {
        // The text matters more than the log line.
    }
    const QString message = Core::MessageOf(failure);
    if (dynamic_cast<const Vault::KeyVaultRequestException *>(&failure))
        return RequestFailureText(message);
    return message;
}

QString ErrorText::Short(const std::exception_ptr &failure)
{
    if (!failure)
        return QString();
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return Short(e);
    } catch (...) {
        Core::DiagnosticLog::Error(QStringLiteral("Screen"), QStringLiteral("What the screen shows"), failure);
        return Core::MessageOf(failure);
    }
}

} // namespace Tarnwick::Desktop
