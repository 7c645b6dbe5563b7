#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

namespace Tarnwick::Desktop {

// The desktop's light or dark preference, read from the freedesktop settings portal
// (org.freedesktop.appearance color-scheme) and followed while it changes. Without a portal,
// or with "no preference", the answer is light.
class SystemColorScheme : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *PortalService = "org.freedesktop.portal.Desktop";
    static constexpr const char *PortalPath = "/org/freedesktop/portal/desktop";
    static constexpr const char *SettingsInterface = "org.freedesktop.portal.Settings";
    static constexpr const char *AppearanceNamespace = "org.freedesktop.appearance";
    static constexpr const char *ColorSchemeKey = "color-scheme";

    // Asks once, without blocking: the answer arrives through prefersDarkChanged.
    explicit SystemColorScheme(QDBusConnection bus, QString service = QString::fromLatin1(PortalService),
                               QObject *parent = nullptr);

    bool PrefersDark() const { return m_prefersDark; }

    // The portal's value: 1 prefers dark; 0 (no preference), 2 (prefers light) and anything
    // else mean light. A value may arrive wrapped in variants more than once.
    static bool IsDarkValue(const QVariant &value);

signals:
    void prefersDarkChanged();

private slots:
    void OnSettingChanged(const QDBusMessage &change);

private:
    void Apply(bool dark);

    bool m_prefersDark = false;
    // Set once a change has arrived, so that a slow first answer cannot overwrite it.
    bool m_changed = false;
};

} // namespace Tarnwick::Desktop
