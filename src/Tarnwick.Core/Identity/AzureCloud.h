#pragma once

#include <QString>
#include <QUrl>

namespace Tarnwick::Core {

// The addresses the sign-in and the scopes are formed from. The defaults are the public Azure
// cloud's; tests point them at loopback fakes.
struct AzureCloud
{
    QUrl AuthorityHost = QUrl(QStringLiteral("https://login.microsoftonline.com"));
    QUrl ResourceManager = QUrl(QStringLiteral("https://management.azure.com"));
    QUrl Graph = QUrl(QStringLiteral("https://graph.microsoft.com"));

    QString ResourceManagerScope() const { return ScopeOf(ResourceManager); }
    QString GraphScope() const { return ScopeOf(Graph); }

    // "<address without a trailing slash>/.default"
    static QString ScopeOf(const QUrl &resource);
};

} // namespace Tarnwick::Core
