#pragma once

#include "AuthenticationRecord.h"

#include <QString>

#include <memory>
#include <optional>

namespace Tarnwick::Core {

class ISecretStore;

// The browser sign-in's lasting token cache: one refresh token per signed-in account and client,
// kept in the system's secure store and never in a file. Access tokens stay in memory only.
class PersistentTokenCache
{
public:
    static constexpr const char *DefaultName = "tarnwick";

    PersistentTokenCache(std::shared_ptr<ISecretStore> store, QString name = QString::fromLatin1(DefaultName));

    const QString &Name() const { return m_name; }

    // None when nothing is kept for the account (or the store cannot be read).
    std::optional<QString> ReadRefreshToken(const QString &clientId, const QString &homeAccountId) const;

    // Fails with TokenCachePersistenceException (the store's failure nested) when the store
    // cannot keep it.
    void WriteRefreshToken(const QString &clientId, const QString &homeAccountId, const QString &refreshToken);

    // The store key: the cache name, the client and the account.
    QString KeyOf(const QString &clientId, const QString &homeAccountId) const;

private:
    std::shared_ptr<ISecretStore> m_store;
    QString m_name;
};

} // namespace Tarnwick::Core
