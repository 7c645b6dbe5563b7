#include "VaultAddress.h"

namespace Tarnwick::KeyVault::Desktop {

namespace {

int DefaultPort(const QString &scheme)
{
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("http"))
        return 80;
    return -1;
}

} // namespace

QString VaultAddress::Key(const QUrl &address)
{
    const QUrl url = address.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment | QUrl::NormalizePathSegments);
    const QString scheme = url.scheme().toLower();
    const int port = url.port(DefaultPort(scheme));
    QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty() && !url.host().isEmpty())
        path = QStringLiteral("/");
    QString key = scheme + QStringLiteral("://") + url.host(QUrl::FullyEncoded).toLower();
    if (port != -1)
        key += QLatin1Char(':') + QString::number(port);
    key += path;
    if (url.hasQuery())
        key += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    return key;
}

} // namespace Tarnwick::KeyVault::Desktop
