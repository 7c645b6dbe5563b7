#pragma once

#include "Tarnwick.Core/Platform/ISecretStore.h"

#include <QString>

#include <map>
#include <optional>

namespace Tarnwick::Testing {

// The protected store as a map in memory, so tests never touch the keyring; it can be told to
// be unreachable, and counts the writes it was asked for.
class MemorySecretStore final : public Core::ISecretStore
{
public:
    std::optional<QString> Get(const QString &key) override
    {
        const auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }

    void Set(const QString &key, const QString &value) override
    {
        ++writes;
        if (unreachable)
            throw Core::SecureStoreUnavailableException();
        values[key] = value;
    }

    bool Remove(const QString &key) override { return values.erase(key) > 0; }

    std::map<QString, QString> values;
    bool unreachable = false;
    int writes = 0;
};

} // namespace Tarnwick::Testing
