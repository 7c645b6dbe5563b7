#include "ThemeSwitcher.h"

#include "SettingsStore.h"

#include <QGuiApplication>
#include <QPalette>

namespace Tarnwick::Desktop {

ThemeSwitcher::ThemeSwitcher(QObject *parent) : QObject(parent)
{
}

ThemeSwitcher::Variant ThemeSwitcher::ToVariant(ThemeChoice theme)
{
    switch (theme) {
    case ThemeChoice::Light: return Variant::Light;
    case ThemeChoice::Dark: return Variant::Dark;
    default: return Variant::Default;
    }
}

void ThemeSwitcher::Follow(SettingsStore &store)
{
    SetVariant(ToVariant(store.Current().Theme));
    connect(&store, &SettingsStore::changed, this, [this, &store] { SetVariant(ToVariant(store.Current().Theme)); });
}

void ThemeSwitcher::SetVariant(Variant variant)
{
    if (m_variant == variant)
        return;
    m_variant = variant;
    emit variantChanged();
}

bool ThemeSwitcher::IsDark() const
{
    if (m_variant != Variant::Default)
        return m_variant == Variant::Dark;
    // Qt 6.4 has no colour-scheme hint yet; the platform palette tells light from dark.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

} // namespace Tarnwick::Desktop
