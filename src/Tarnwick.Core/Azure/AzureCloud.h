#pragma once

#include <QString>
#include <QUrl>

namespace Tarnwick::Core {

// The addresses the sign-in, the services and their token scopes are formed from. The defaults
// are the public Azure cloud's; tests (and other clouds) hand their own to the constructors.
struct AzureCloud
{
    static constexpr const char *PublicAuthorityHost = "https://login.microsoftonline.com";
    static constexpr const char *PublicResourceManager = "https://management.azure.com";
    static constexpr const char *PublicGraph = "https://graph.microsoft.com";
    static constexpr const char *PublicLogAnalytics = "https://api.loganalytics.io";

    QUrl AuthorityHost = QUrl(QString::fromLatin1(PublicAuthorityHost));
    QUrl ResourceManager = QUrl(QString::fromLatin1(PublicResourceManager));
    QUrl Graph = QUrl(QString::fromLatin1(PublicGraph));
    QUrl LogAnalytics = QUrl(QString::fromLatin1(PublicLogAnalytics));

    QString ResourceManagerScope() const { return ScopeOf(ResourceManager); }

    // The endpoint without blanks or trailing slashes, so that paths and scopes append cleanly.
    static QString Trimmed(const QString &endpoint);

    // "<endpoint without a trailing slash>/.default"
    static QString ScopeOf(const QString &endpoint);
    static QString ScopeOf(const QUrl &resource) { return ScopeOf(resource.toString(QUrl::FullyEncoded)); }

    // A Resource Manager id that can only name itself once put in an address's path: it starts
    // "/subscriptions/" and holds no "." or ".." segment (the address parser would resolve
    // them), query, fragment, escape, backslash, blank or control character. Dots inside a
    // name ("rg..1") are a name's own.
    static bool IsSafeResourceId(const QString &resourceId);
};

} // namespace Tarnwick::Core
