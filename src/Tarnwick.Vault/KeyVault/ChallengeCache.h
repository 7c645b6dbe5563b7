#pragma once

#include "Tarnwick.Core/Async/AsyncGate.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

namespace Tarnwick::Vault {

// What a vault's 401 answer says about the token it wants.
struct KeyVaultChallenge
{
    QStringList Scopes;
    QString TenantId; // empty when the authorization address names none
    QUrl Resource;    // whose host the vault's host must end in

    bool operator==(const KeyVaultChallenge &) const = default;

    // Reads a "Bearer" challenge of a WWW-Authenticate header: the scope from "scope", else
    // "resource" + "/.default"; the tenant from the first path segment of "authorization" or
    // "authorization_uri". None when it is no Bearer challenge or names neither scope nor resource.
    static std::optional<KeyVaultChallenge> Parse(const QByteArray &header);

    // The vault's host must lie below the challenge's resource host (on a dot boundary), so a
    // look-alike host cannot ask for a token meant for Key Vault.
    static bool HostMatches(const QUrl &request, const QUrl &resource);
};

// The challenges learnt so far, per host and port. Shared by all the clients of one service
// (a new client per operation must not pay the round trip again), process-wide by default.
class ChallengeCache
{
public:
    static std::shared_ptr<ChallengeCache> Shared();

    std::optional<KeyVaultChallenge> Find(const QUrl &address) const;
    void Store(const QUrl &address, KeyVaultChallenge challenge);
    void Clear();

    // Held while the first request to a host learns its challenge, so that requests started
    // together to a new vault make one bodyless round trip between them, not one each.
    std::shared_ptr<Core::Async::AsyncLock> LockFor(const QUrl &address);

    static QString Key(const QUrl &address);

private:
    QHash<QString, KeyVaultChallenge> m_challenges;
    QHash<QString, std::shared_ptr<Core::Async::AsyncLock>> m_locks;
};

} // namespace Tarnwick::Vault
