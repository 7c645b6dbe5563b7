#pragma once

#include "ISecretStore.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

namespace Tarnwick::Core {

namespace SecretService {
class SecretServiceBackend;
struct ItemSettings;
} // namespace SecretService

// The ISecretStore over the system's protected store: on Linux one Secret Service (keyring)
// item holding the whole map as one JSON blob. No fallback to unprotected storage.
//
// Every operation reads the item afresh (no cache), so changes made by another store object or
// another process are seen by the next call. One lock per object serialises its
// read-modify-write cycles; two objects over the same item are serialised only by the service.
class OsSecretStore final : public ISecretStore
{
public:
    // The folder is where a file-based store would keep its blob; none means the data folder.
    // The keyring does not use it. Nothing is read or created until the first operation.
    explicit OsSecretStore(std::optional<QString> folder = std::nullopt);
    ~OsSecretStore() override;

    std::optional<QString> Get(const QString &key) override;
    void Set(const QString &key, const QString &value) override;
    bool Remove(const QString &key) override;

    // The keyring item the store uses.
    static SecretService::ItemSettings KeyringItem();

private:
    using Map = nlohmann::ordered_json;

    SecretService::SecretServiceBackend &Storage();
    Map ReadAll();
    void WriteAll(const Map &map);

    std::optional<QString> m_folder;
    std::mutex m_lock;
    std::once_flag m_storageOnce;
    std::unique_ptr<SecretService::SecretServiceBackend> m_storage;
};

} // namespace Tarnwick::Core
