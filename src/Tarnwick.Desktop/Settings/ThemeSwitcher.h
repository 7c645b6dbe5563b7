#pragma once

#include "DesktopSettings.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

namespace Tarnwick::Desktop {

class SettingsStore;

// Which theme applies, followed from the settings. The style binds to `variant` (and to
// `isDark` for the colours); Default follows the system's light or dark palette.
class ThemeSwitcher : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application at start-up.")
    Q_PROPERTY(Variant variant READ CurrentVariant NOTIFY variantChanged)
    Q_PROPERTY(bool isDark READ IsDark NOTIFY variantChanged)

public:
    enum class Variant
    {
        Default,
        Light,
        Dark,
    };
    Q_ENUM(Variant)

    explicit ThemeSwitcher(QObject *parent = nullptr);

    // Light and Dark as chosen; anything else (System, or a stored number outside the three)
    // the default, which follows the system.
    static Variant ToVariant(ThemeChoice theme);

    // Applies the store's theme now and again after every save. Never unsubscribes.
    void Follow(SettingsStore &store);

    Variant CurrentVariant() const { return m_variant; }
    void SetVariant(Variant variant);
    bool IsDark() const;

signals:
    void variantChanged();

private:
    Variant m_variant = Variant::Default;
};

} // namespace Tarnwick::Desktop
