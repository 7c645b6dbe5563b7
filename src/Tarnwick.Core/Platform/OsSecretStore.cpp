#include "OsSecretStore.h"

#include "SecretServiceBackend.h"
#include "Tarnwick.Core/Text/JsonMembers.h"

#include <openssl/crypto.h>

#include <new>

namespace Tarnwick::Core {

namespace {

// Our own copies of the blob hold every saved secret: wipe them before they are freed.
struct WipedBytes
{
    std::vector<unsigned char> bytes;
    ~WipedBytes()
    {
        if (!bytes.empty())
            OPENSSL_cleanse(bytes.data(), bytes.size());
    }
};

struct WipedString
{
    std::string text;
    ~WipedString()
    {
        if (!text.empty())
            OPENSSL_cleanse(text.data(), text.size());
    }
};

// Wipes the values the map holds when it goes out of scope.
struct WipedMap
{
    nlohmann::ordered_json &map;
    ~WipedMap()
    {
        if (!map.is_object())
            return;
        for (auto &entry : map) {
            if (entry.is_string()) {
                auto &text = entry.get_ref<std::string &>();
                if (!text.empty())
                    OPENSSL_cleanse(text.data(), text.size());
            }
        }
    }
};

std::string KeyOf(const QString &key)
{
    return key.toStdString();
}

} // namespace

OsSecretStore::OsSecretStore(std::optional<QString> folder) : m_folder(std::move(folder))
{
}

OsSecretStore::~OsSecretStore() = default;

SecretService::ItemSettings OsSecretStore::KeyringItem()
{
    return {"com.tarnwick.secrets",
            "default",
            "Tarnwick saved secrets",
            {{"Product", "Tarnwick"}, {"Kind", "Saved secrets"}}};
}

SecretService::SecretServiceBackend &OsSecretStore::Storage()
{
    std::call_once(m_storageOnce,
                   [this] { m_storage = std::make_unique<SecretService::SecretServiceBackend>(KeyringItem()); });
    return *m_storage;
}

OsSecretStore::Map OsSecretStore::ReadAll()
{
    auto blob = Storage().Read();
    if (!blob || blob->empty())
        return Map::object();
    WipedBytes bytes{std::move(*blob)};
    // Throws the JSON reader's failure for bytes that are not JSON (or not UTF-8), without the
    // reader's own message: it quotes the text last read, which is a piece of a saved secret.
    Map map;
    try {
        map = Map::parse(bytes.bytes.begin(), bytes.bytes.end());
    } catch (const nlohmann::json::parse_error &failure) {
        throw nlohmann::json::parse_error::create(failure.id, failure.byte, "the saved secrets are not valid JSON",
                                                  nullptr);
    }
    if (map.is_null())
        return Map::object();
    if (!map.is_object())
        throw nlohmann::json::type_error::create(302, "the saved secrets are not a map of texts", nullptr);
    for (const auto &value : map) {
        if (!value.is_string() && !value.is_null())
            throw nlohmann::json::type_error::create(302, "a saved secret is not a text", nullptr);
    }
    return map;
}

void OsSecretStore::WriteAll(const Map &map)
{
    if (map.empty()) {
        // The last key went: leave no empty container behind.
        Storage().Clear();
        return;
    }
    WipedString text{map.dump()};
    WipedBytes bytes{std::vector<unsigned char>(text.text.begin(), text.text.end())};
    Storage().Write(bytes.bytes);
}

std::optional<QString> OsSecretStore::Get(const QString &key)
{
    std::lock_guard guard(m_lock);
    try {
        Map map = ReadAll();
        WipedMap wipe{map};
        return Text::MemberText(map, KeyOf(key));
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

void OsSecretStore::Set(const QString &key, const QString &value)
{
    std::lock_guard guard(m_lock);
    try {
        Map map = ReadAll();
        WipedMap wipe{map};
        map[KeyOf(key)] = value.toStdString();
        WriteAll(map);
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const SecureStoreUnavailableException &) {
        throw;
    } catch (...) {
        throw SecureStoreUnavailableException(std::current_exception());
    }
}

bool OsSecretStore::Remove(const QString &key)
{
    std::lock_guard guard(m_lock);
    try {
        Map map = ReadAll();
        WipedMap wipe{map};
        if (map.erase(KeyOf(key)) == 0)
            return false;
        WriteAll(map);
        return true;
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace Tarnwick::Core
