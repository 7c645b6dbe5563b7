#include "AzureCloud.h"

namespace Tarnwick::Core {

QString AzureCloud::ScopeOf(const QUrl &resource)
{
    QString text = resource.toString(QUrl::FullyEncoded);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text + QStringLiteral("/.default");
}

} // namespace Tarnwick::Core
