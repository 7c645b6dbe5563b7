#pragma once

#include <QString>

#include <optional>

namespace Tarnwick::KeyVault::Desktop {

// What the screen tells the assistant: text fields in a fixed order, each possibly absent. It
// never holds a secret value.
struct AssistantContext
{
    std::optional<QString> Tool;
    std::optional<QString> Platform;
    std::optional<QString> Dialect;
    std::optional<QString> SignedInAs;
    std::optional<QString> Server;
    std::optional<QString> Database;
    std::optional<QString> Target;
    std::optional<QString> Selection;
    std::optional<QString> Objects;
    std::optional<QString> Differences;
    std::optional<QString> Statistics;
    std::optional<QString> Rules;
    std::optional<QString> Output;

    bool operator==(const AssistantContext &) const = default;
};

} // namespace Tarnwick::KeyVault::Desktop
