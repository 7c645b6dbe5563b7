#include "DesktopSettings.h"

namespace Tarnwick::Desktop {

QString ThemeChoiceText(ThemeChoice theme)
{
    switch (theme) {
    case ThemeChoice::System: return QStringLiteral("System");
    case ThemeChoice::Light: return QStringLiteral("Light");
    case ThemeChoice::Dark: return QStringLiteral("Dark");
    }
    return QString::number(static_cast<int>(theme));
}

QString DesktopSettings::ToString() const
{
    const auto flag = [](bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); };
    return QStringLiteral(
               "DesktopSettings { TenantId = %1, RulesFile = %2, UseAzureCli = %3, Theme = %4, Diagnostics = %5 }")
        .arg(TenantId.value_or(QString()), RulesFile.value_or(QString()), flag(UseAzureCli), ThemeChoiceText(Theme),
             flag(Diagnostics));
}

} // namespace Tarnwick::Desktop
