#pragma once

#include "Tarnwick.Desktop/Settings/ThemeSwitcher.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace Tarnwick::Desktop {

class SystemColorScheme;

// Whether the windows are painted light or dark: the theme setting (through the application's
// ThemeSwitcher) and, for "System", the desktop's preference. One per process, shared by every
// QML engine; the Theme singleton binds to `dark`.
class Appearance : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ IsDark NOTIFY darkChanged)
    Q_PROPERTY(bool systemDark READ IsSystemDark NOTIFY systemDarkChanged)

public:
    static Appearance &Instance();
    static Appearance *create(QQmlEngine *, QJSEngine *);

    // Follows the switcher's variant from now on; null goes back to following the desktop.
    void Follow(ThemeSwitcher *switcher);
    // Replaces where the desktop's preference comes from (the session bus's portal by default).
    void UseSystemScheme(std::shared_ptr<SystemColorScheme> scheme);

    bool IsDark() const { return m_dark; }
    bool IsSystemDark() const;

signals:
    void darkChanged();
    void systemDarkChanged();

private:
    Appearance();
    void Update();
    SystemColorScheme *SystemScheme();

    QPointer<ThemeSwitcher> m_switcher;
    QMetaObject::Connection m_switcherConnection;
    std::shared_ptr<SystemColorScheme> m_system;
    QMetaObject::Connection m_systemConnection;
    bool m_dark = false;
};

} // namespace Tarnwick::Desktop
