#include "AzureCloud.h"

namespace Tarnwick::Core {

QString AzureCloud::Trimmed(const QString &endpoint)
{
    QString text = endpoint.trimmed();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QString AzureCloud::ScopeOf(const QString &endpoint)
{
    return Trimmed(endpoint) + QStringLiteral("/.default");
}

bool AzureCloud::IsSafeResourceId(const QString &resourceId)
{
    static const QString prefix = QStringLiteral("/subscriptions/");
    if (!resourceId.startsWith(prefix, Qt::CaseInsensitive) || resourceId.size() == prefix.size())
        return false;
    for (const QStringView segment : QStringView(resourceId).split(QLatin1Char('/'))) {
        if (segment == u"." || segment == u"..")
            return false;
    }
    for (const QChar c : resourceId) {
        if (c == u'?' || c == u'#' || c == u'%' || c == u'\\' || c.isSpace() || !c.isPrint())
            return false;
    }
    return true;
}

} // namespace Tarnwick::Core
