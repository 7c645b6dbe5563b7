#pragma once

#include <QString>

#include <optional>

namespace Tarnwick::Desktop {

// The theme setting. A stored number outside the three is kept as it is and treated as System.
enum class ThemeChoice : int
{
    System = 0,
    Light = 1,
    Dark = 2,
};

// The member name, or the number for a value outside the three.
QString ThemeChoiceText(ThemeChoice theme);

// The desktop settings kept in desktop.json. Missing texts are null, which differs from empty.
struct DesktopSettings
{
    std::optional<QString> TenantId;
    std::optional<QString> RulesFile;
    bool UseAzureCli = false;
    ThemeChoice Theme = ThemeChoice::System;
    bool Diagnostics = false;

    bool operator==(const DesktopSettings &) const = default;

    // "DesktopSettings { TenantId = ..., RulesFile = ..., UseAzureCli = False, Theme = System,
    // Diagnostics = False }"; an absent text prints as nothing.
    QString ToString() const;
};

} // namespace Tarnwick::Desktop
