#include "AzureCloud.h"

namespace Tarnwick::Core::AzureCloud {

QString Trimmed(const QString &endpoint)
{
    QString text = endpoint.trimmed();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QString ScopeOf(const QString &endpoint)
{
    return Trimmed(endpoint) + QStringLiteral("/.default");
}

} // namespace Tarnwick::Core::AzureCloud
