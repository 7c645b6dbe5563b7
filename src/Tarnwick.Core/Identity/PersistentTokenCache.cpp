#include "PersistentTokenCache.h"

#include "AuthenticationFailedException.h"
#include "Tarnwick.Core/Platform/SecretServiceBackend.h"
#include "Tarnwick.Core/Text/JsonMembers.h"

#include <nlohmann/json.hpp>

#include <openssl/crypto.h>

#include <new>

namespace Tarnwick::Core {

namespace {

// The blob: {"refreshTokens": {"<client id>:<home account id>": "<refresh token>"}}.
const char *const RefreshTokens = "refreshTokens";

struct WipedBytes
{
    QByteArray bytes;
    ~WipedBytes()
    {
        if (!bytes.isEmpty() && bytes.isDetached())
            OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    }
};

std::string KeyOf(const QString &clientId, const QString &homeAccountId)
{
    return (clientId + QLatin1Char(':') + homeAccountId).toStdString();
}

// A damaged cache is read as empty: it holds nothing but refresh tokens, which a new sign-in
// replaces, and treating it as a failure would keep the user from ever signing in again.
nlohmann::json Parse(const std::optional<QByteArray> &blob)
{
    if (!blob || blob->isEmpty())
        return nlohmann::json::object();
    auto json = nlohmann::json::parse(blob->constBegin(), blob->constEnd(), nullptr, false);
    if (!json.is_object() || !json.contains(RefreshTokens) || !json[RefreshTokens].is_object())
        return nlohmann::json::object();
    return json;
}

} // namespace

struct KeyringTokenCacheStorage::Backend
{
    explicit Backend(SecretService::ItemSettings settings) : backend(std::move(settings)) {}
    SecretService::SecretServiceBackend backend;
};

KeyringTokenCacheStorage::KeyringTokenCacheStorage(QString cacheName) : m_name(std::move(cacheName))
{
}

KeyringTokenCacheStorage::~KeyringTokenCacheStorage() = default;

KeyringTokenCacheStorage::Backend &KeyringTokenCacheStorage::Storage()
{
    std::call_once(m_once, [this] {
        m_backend = std::make_unique<Backend>(SecretService::ItemSettings{
            "com.tarnwick.tokencache",
            "default",
            "Tarnwick sign-in (" + m_name.toStdString() + ")",
            {{"Product", "Tarnwick"}, {"Kind", "Token cache"}, {"Name", m_name.toStdString()}}});
    });
    return *m_backend;
}

std::optional<QByteArray> KeyringTokenCacheStorage::Read()
{
    auto blob = Storage().backend.Read();
    if (!blob)
        return std::nullopt;
    QByteArray bytes(reinterpret_cast<const char *>(blob->data()), static_cast<qsizetype>(blob->size()));
    OPENSSL_cleanse(blob->data(), blob->size());
    return bytes;
}

void KeyringTokenCacheStorage::Write(const QByteArray &blob)
{
    std::vector<unsigned char> bytes(blob.constBegin(), blob.constEnd());
    try {
        Storage().backend.Write(bytes);
    } catch (...) {
        OPENSSL_cleanse(bytes.data(), bytes.size());
        throw;
    }
    OPENSSL_cleanse(bytes.data(), bytes.size());
}

void KeyringTokenCacheStorage::Clear()
{
    Storage().backend.Clear();
}

PersistentTokenCache::PersistentTokenCache(std::shared_ptr<ITokenCacheStorage> storage, QString name)
    : m_storage(std::move(storage)), m_name(std::move(name))
{
}

std::optional<QString> PersistentTokenCache::ReadRefreshToken(const QString &clientId, const QString &homeAccountId)
{
    std::lock_guard lock(m_lock);
    try {
        WipedBytes blob{m_storage->Read().value_or(QByteArray())};
        const nlohmann::json cache = Parse(blob.bytes);
        if (!cache.contains(RefreshTokens))
            return std::nullopt;
        const auto &tokens = cache[RefreshTokens];
        std::optional<QString> token = Text::MemberText(tokens, KeyOf(clientId, homeAccountId));
        if (!token || token->isEmpty())
            return std::nullopt;
        return token;
    } catch (const std::bad_alloc &) {
        throw;
    } catch (...) {
        throw TokenCachePersistenceException(); // nests the store's failure
    }
}

void PersistentTokenCache::WriteRefreshToken(const QString &clientId, const QString &homeAccountId,
                                             const QString &refreshToken)
{
    Change([&](nlohmann::json &tokens) {
        tokens[KeyOf(clientId, homeAccountId)] = refreshToken.toStdString();
        return true;
    });
}

void PersistentTokenCache::RemoveAccount(const QString &homeAccountId)
{
    const std::string account = homeAccountId.toStdString();
    Change([&](nlohmann::json &tokens) {
        bool removed = false;
        for (auto it = tokens.begin(); it != tokens.end();) {
            const std::string &key = it.key();
            const auto colon = key.find(':');
            if (colon != std::string::npos && key.compare(colon + 1, std::string::npos, account) == 0) {
                if (it->is_string())
                    OPENSSL_cleanse(it->get_ref<std::string &>().data(), it->get_ref<std::string &>().size());
                it = tokens.erase(it);
                removed = true;
            } else {
                ++it;
            }
        }
        return removed;
    });
}

void PersistentTokenCache::Change(const std::function<bool(nlohmann::json &tokens)> &change)
{
    std::lock_guard lock(m_lock);
    try {
        WipedBytes old{m_storage->Read().value_or(QByteArray())};
        nlohmann::json cache = Parse(old.bytes);
        nlohmann::json &tokens = cache[RefreshTokens];
        if (!tokens.is_object())
            tokens = nlohmann::json::object();
        if (!change(tokens))
            return;
        // Nothing left: no empty item stays behind in the store.
        if (tokens.empty()) {
            m_storage->Clear();
            return;
        }
        std::string text = cache.dump();
        WipedBytes blob{QByteArray(text.data(), static_cast<qsizetype>(text.size()))};
        OPENSSL_cleanse(text.data(), text.size());
        m_storage->Write(blob.bytes);
    } catch (const std::bad_alloc &) {
        throw;
    } catch (...) {
        throw TokenCachePersistenceException(); // nests the store's failure
    }
}

} // namespace Tarnwick::Core
