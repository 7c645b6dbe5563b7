#include "ChallengeCache.h"

#include <QRegularExpression>

namespace Tarnwick::Vault {

std::optional<KeyVaultChallenge> KeyVaultChallenge::Parse(const QByteArray &header)
{
    const QString text = QString::fromLatin1(header).trimmed();
    static const QRegularExpression scheme(QStringLiteral("^Bearer\\s+"), QRegularExpression::CaseInsensitiveOption);
    const auto start = scheme.match(text);
    if (!start.hasMatch())
        return std::nullopt;

    // Parameters up to the next scheme (a token followed by a space and no "=").
    static const QRegularExpression parameter(
        QStringLiteral("\\G\\s*,?\\s*([A-Za-z0-9_\\-]+)\\s*=\\s*(?:\"([^\"]*)\"|([^\\s,]*))"));
    QHash<QString, QString> values;
    qsizetype at = start.capturedEnd();
    for (;;) {
        const auto match = parameter.match(text, at);
        if (!match.hasMatch() || match.capturedLength() == 0)
            break;
        const QString value = match.capturedStart(2) >= 0 ? match.captured(2) : match.captured(3);
        values.insert(match.captured(1).toLower(), value);
        at = match.capturedEnd();
    }

    KeyVaultChallenge challenge;
    const QString authorization =
        values.value(QStringLiteral("authorization"), values.value(QStringLiteral("authorization_uri")));
    const QStringList segments = QUrl(authorization).path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!segments.isEmpty())
        challenge.TenantId = segments.first();

    const QString scope = values.value(QStringLiteral("scope")).trimmed();
    // One token is asked for one scope: a list of scopes would have the credential grant the
    // vault a token for services it has no business with.
    static const QRegularExpression space(QStringLiteral("\\s"));
    if (scope.contains(space))
        return std::nullopt;
    QString resource = values.value(QStringLiteral("resource")).trimmed();
    if (!scope.isEmpty()) {
        challenge.Scopes = {scope};
        if (resource.isEmpty()) {
            resource = scope;
            if (resource.endsWith(QLatin1String("/.default")))
                resource.chop(9);
        }
    } else if (!resource.isEmpty()) {
        while (resource.endsWith(QLatin1Char('/')))
            resource.chop(1);
        challenge.Scopes = {resource + QStringLiteral("/.default")};
    } else {
        return std::nullopt;
    }
    challenge.Resource = QUrl(resource);
    return challenge;
}

bool KeyVaultChallenge::HostMatches(const QUrl &request, const QUrl &resource)
{
    const QString resourceHost = resource.host().toLower();
    if (resourceHost.isEmpty())
        return false;
    return request.host().toLower().endsWith(QLatin1Char('.') + resourceHost);
}

std::shared_ptr<ChallengeCache> ChallengeCache::Shared()
{
    static const auto cache = std::make_shared<ChallengeCache>();
    return cache;
}

QString ChallengeCache::Key(const QUrl &address)
{
    const bool https = address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    return address.host().toLower() + QLatin1Char(':') + QString::number(address.port(https ? 443 : 80));
}

std::optional<KeyVaultChallenge> ChallengeCache::Find(const QUrl &address) const
{
    const auto found = m_challenges.constFind(Key(address));
    if (found == m_challenges.constEnd())
        return std::nullopt;
    return *found;
}

void ChallengeCache::Store(const QUrl &address, KeyVaultChallenge challenge)
{
    m_challenges.insert(Key(address), std::move(challenge));
}

void ChallengeCache::Clear()
{
    m_challenges.clear();
}

std::shared_ptr<Core::Async::AsyncLock> ChallengeCache::LockFor(const QUrl &address)
{
    auto &lock = m_locks[Key(address)];
    if (!lock)
        lock = std::make_shared<Core::Async::AsyncLock>();
    return lock;
}

} // namespace Tarnwick::Vault
