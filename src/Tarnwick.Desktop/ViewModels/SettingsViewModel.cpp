#include "SettingsViewModel.h"

#include "Tarnwick.Desktop/Crash/DiagnosticsSwitch.h"
#include "Tarnwick.Desktop/Settings/SettingsStore.h"
#include "Tarnwick.Core/StoreFile.h"

#include <QFileInfo>

#include <array>

namespace Tarnwick::Desktop {

namespace {

// The order of ThemeNames.
constexpr std::array<ThemeChoice, 3> ThemeTable{ThemeChoice::Light, ThemeChoice::Dark, ThemeChoice::System};

int IndexOf(ThemeChoice theme)
{
    for (std::size_t i = 0; i < ThemeTable.size(); ++i) {
        if (ThemeTable[i] == theme)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

SettingsViewModel::SettingsViewModel(SettingsStore &store, bool showRulesFile, QObject *parent)
    : ScreenViewModel(parent), m_store(store), m_showRulesFile(showRulesFile)
{
    const DesktopSettings &current = store.Current();
    m_tenantId = current.TenantId.value_or(QString());
    m_rulesFile = current.RulesFile.value_or(QString());
    m_useAzureCli = current.UseAzureCli;
    m_themeIndex = IndexOf(current.Theme);
    m_diagnostics = current.Diagnostics;
}

QStringList SettingsViewModel::ThemeNames()
{
    return {QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("System")};
}

void SettingsViewModel::SetTenantId(const QString &tenantId)
{
    SetProperty(m_tenantId, tenantId, &SettingsViewModel::tenantIdChanged);
}

void SettingsViewModel::SetRulesFile(const QString &rulesFile)
{
    SetProperty(m_rulesFile, rulesFile, &SettingsViewModel::rulesFileChanged);
}

void SettingsViewModel::SetUseAzureCli(bool useAzureCli)
{
    SetProperty(m_useAzureCli, useAzureCli, &SettingsViewModel::useAzureCliChanged);
}

void SettingsViewModel::SetThemeIndex(int themeIndex)
{
    SetProperty(m_themeIndex, themeIndex, &SettingsViewModel::themeIndexChanged);
}

void SettingsViewModel::SetDiagnostics(bool diagnostics)
{
    SetProperty(m_diagnostics, diagnostics, &SettingsViewModel::diagnosticsChanged);
}

QString SettingsViewModel::LogsFolder()
{
    return Desktop::LogsFolder::Path();
}

RelayCommand *SettingsViewModel::SaveCommand()
{
    if (!m_saveCommand)
        m_saveCommand = new RelayCommand([this] { Save(); }, {}, this);
    return m_saveCommand;
}

void SettingsViewModel::Save()
{
    const QString rules = m_rulesFile.trimmed();
    if (m_showRulesFile && !rules.isEmpty() && !QFileInfo(rules).isFile()) {
        SetError(QStringLiteral("Rules file not found: ") + rules);
        return;
    }
    const QString tenant = m_tenantId.trimmed();
    DesktopSettings settings;
    settings.TenantId = tenant.isEmpty() ? std::nullopt : std::optional<QString>(tenant);
    settings.RulesFile = rules.isEmpty() ? std::nullopt : std::optional<QString>(rules);
    settings.UseAzureCli = m_useAzureCli;
    settings.Theme = m_themeIndex >= 0 && m_themeIndex < static_cast<int>(ThemeTable.size())
                         ? ThemeTable[static_cast<std::size_t>(m_themeIndex)]
                         : ThemeChoice::System;
    settings.Diagnostics = m_diagnostics;
    try {
        m_store.Save(settings);
    } catch (const Core::FileAccessException &failure) {
        SetError(QStringLiteral("Could not save the settings: ") + failure.Message());
        return;
    }
    emit saved();
}

void SettingsViewModel::pickRulesFile(const QUrl &file)
{
    if (file.isLocalFile())
        SetRulesFile(file.toLocalFile());
}

} // namespace Tarnwick::Desktop
