#pragma once

#include <QString>

#include <optional>

namespace Tarnwick::KeyVault::Desktop {

class KeyVaultServices;

// What the application hands the assistant. For now the rules text of its context; the vault
// actions come with the assistant.
class KeyVaultActions
{
public:
    static constexpr int RulesTextLimit = 4000;

    // "From <file name>:" and a line break, then the rules file's trimmed text (cut after 4000
    // characters, with a line break and "(cut here)"); none when no rules file is set or it
    // cannot be read.
    static std::optional<QString> RulesText(const KeyVaultServices &services);
};

} // namespace Tarnwick::KeyVault::Desktop
