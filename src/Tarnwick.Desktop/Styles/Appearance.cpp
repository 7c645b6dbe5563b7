#include "Appearance.h"

#include "SystemColorScheme.h"

#include <QDBusConnection>
#include <QJSEngine>

namespace Tarnwick::Desktop {

Appearance::Appearance() = default;

Appearance &Appearance::Instance()
{
    // Never deleted: QML engines hold it until the process ends.
    static Appearance *instance = new Appearance();
    return *instance;
}

Appearance *Appearance::create(QQmlEngine *, QJSEngine *)
{
    auto *instance = &Instance();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    instance->SystemScheme();
    instance->Update();
    return instance;
}

void Appearance::Follow(ThemeSwitcher *switcher)
{
    disconnect(m_switcherConnection);
    m_switcher = switcher;
    if (switcher)
        m_switcherConnection = connect(switcher, &ThemeSwitcher::variantChanged, this, &Appearance::Update);
    Update();
}

void Appearance::UseSystemScheme(std::shared_ptr<SystemColorScheme> scheme)
{
    disconnect(m_systemConnection);
    m_system = std::move(scheme);
    if (m_system)
        m_systemConnection = connect(m_system.get(), &SystemColorScheme::prefersDarkChanged, this, [this] {
            emit systemDarkChanged();
            Update();
        });
    emit systemDarkChanged();
    Update();
}

SystemColorScheme *Appearance::SystemScheme()
{
    if (!m_system)
        UseSystemScheme(std::make_shared<SystemColorScheme>(QDBusConnection::sessionBus()));
    return m_system.get();
}

bool Appearance::IsSystemDark() const
{
    return m_system && m_system->PrefersDark();
}

void Appearance::Update()
{
    const auto variant = m_switcher ? m_switcher->CurrentVariant() : ThemeSwitcher::Variant::Default;
    const bool dark =
        variant == ThemeSwitcher::Variant::Default ? IsSystemDark() : variant == ThemeSwitcher::Variant::Dark;
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit darkChanged();
}

} // namespace Tarnwick::Desktop
