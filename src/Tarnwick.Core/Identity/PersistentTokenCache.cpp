#include "PersistentTokenCache.h"

#include "AuthenticationFailedException.h"
#include "Tarnwick.Core/Platform/ISecretStore.h"

#include <new>

namespace Tarnwick::Core {

PersistentTokenCache::PersistentTokenCache(std::shared_ptr<ISecretStore> store, QString name)
    : m_store(std::move(store)), m_name(std::move(name))
{
}

QString PersistentTokenCache::KeyOf(const QString &clientId, const QString &homeAccountId) const
{
    return m_name + QStringLiteral(":refresh-token:") + clientId + QLatin1Char(':') + homeAccountId;
}

std::optional<QString> PersistentTokenCache::ReadRefreshToken(const QString &clientId,
                                                              const QString &homeAccountId) const
{
    auto value = m_store->Get(KeyOf(clientId, homeAccountId));
    if (value && value->isEmpty())
        return std::nullopt;
    return value;
}

void PersistentTokenCache::WriteRefreshToken(const QString &clientId, const QString &homeAccountId,
                                             const QString &refreshToken)
{
    try {
        m_store->Set(KeyOf(clientId, homeAccountId), refreshToken);
    } catch (const std::bad_alloc &) {
        throw;
    } catch (...) {
        throw TokenCachePersistenceException(); // nests the store's failure
    }
}

} // namespace Tarnwick::Core
