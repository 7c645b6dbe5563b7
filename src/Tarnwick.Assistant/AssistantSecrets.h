#pragma once

#include "AssistantRecords.h"

#include "Tarnwick.Core/Platform/ISecretStore.h"

#include <QString>

#include <memory>

namespace Tarnwick::Assistant {

// The providers' keys, kept in the system's protected store under "assistant-key:" and the
// lower-case provider name. There is no read or remove of its own: callers use Store() with
// Key() for that.
class AssistantSecrets
{
public:
    explicit AssistantSecrets(std::shared_ptr<Core::ISecretStore> store) : m_store(std::move(store)) {}

    Core::ISecretStore &Store() const { return *m_store; }

    static QString Key(AssistantProvider provider);

    // A non-empty key is stored (false also when the store cannot be read).
    bool Has(AssistantProvider provider) const;

    // Keeps the key, trimmed. AssistantException for a blank key, a key with control characters
    // in it, or a protected store that cannot be reached.
    void Set(AssistantProvider provider, const QString &key) const;

    // The key trimmed, or AssistantException when it holds a control character (a line break in
    // a key would become a header line of its own).
    static QString Usable(const QString &key);

private:
    std::shared_ptr<Core::ISecretStore> m_store;
};

} // namespace Tarnwick::Assistant
