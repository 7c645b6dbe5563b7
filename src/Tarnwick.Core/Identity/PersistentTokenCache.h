#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace Tarnwick::Core {

// Where the persisted token cache keeps its one blob: the system's secure store. Every call may
// fail (the store cannot be reached, is locked, refuses); failures are thrown, never hidden.
class ITokenCacheStorage
{
public:
    virtual ~ITokenCacheStorage() = default;
    virtual std::optional<QByteArray> Read() = 0;
    virtual void Write(const QByteArray &blob) = 0;
    virtual void Clear() = 0;
};

// The cache's own keyring item (Secret Service through libsecret), apart from the saved-secrets
// item: found by the cache's name. Nothing is touched until the first call.
class KeyringTokenCacheStorage final : public ITokenCacheStorage
{
public:
    explicit KeyringTokenCacheStorage(QString cacheName);
    ~KeyringTokenCacheStorage() override;

    std::optional<QByteArray> Read() override;
    void Write(const QByteArray &blob) override;
    void Clear() override;

    struct Backend;

private:
    QString m_name;
    std::once_flag m_once;
    std::unique_ptr<Backend> m_backend;
    Backend &Storage();
};

// The browser sign-in's lasting token cache: one refresh token per client and signed-in account,
// kept in the secure store and never in a file. Access tokens stay in memory only. Every call
// reads the store afresh; a failure of the store is TokenCachePersistenceException with the
// store's failure nested.
class PersistentTokenCache
{
public:
    static constexpr const char *DefaultName = "tarnwick";

    explicit PersistentTokenCache(std::shared_ptr<ITokenCacheStorage> storage,
                                  QString name = QString::fromLatin1(DefaultName));

    const QString &Name() const { return m_name; }

    // None when nothing is kept for the account (a damaged cache keeps nothing).
    std::optional<QString> ReadRefreshToken(const QString &clientId, const QString &homeAccountId);
    void WriteRefreshToken(const QString &clientId, const QString &homeAccountId, const QString &refreshToken);
    // Removes the account's refresh tokens of every client; the store's item goes when nothing
    // is left in it.
    void RemoveAccount(const QString &homeAccountId);

private:
    // Reads the store, lets `change` edit the map of refresh tokens and, when it answers true,
    // writes the store back (or clears it when the map is empty).
    void Change(const std::function<bool(nlohmann::json &tokens)> &change);

    std::shared_ptr<ITokenCacheStorage> m_storage;
    QString m_name;
    std::mutex m_lock;
};

} // namespace Tarnwick::Core
