#pragma once

#include "RelayCommand.h"
#include "ScreenViewModel.h"

#include <QStringList>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace Tarnwick::Desktop {

class SettingsStore;

// The settings dialog: a copy of the stored settings to edit, saved only by Save.
class SettingsViewModel : public Tarnwick::Desktop::ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main view model for each opening of the dialog.")
    Q_PROPERTY(bool showRulesFile READ ShowRulesFile CONSTANT)
    Q_PROPERTY(QStringList themeNames READ ThemeNames CONSTANT)
    Q_PROPERTY(QString tenantId READ TenantId WRITE SetTenantId NOTIFY tenantIdChanged)
    Q_PROPERTY(QString rulesFile READ RulesFile WRITE SetRulesFile NOTIFY rulesFileChanged)
    Q_PROPERTY(bool useAzureCli READ UseAzureCli WRITE SetUseAzureCli NOTIFY useAzureCliChanged)
    Q_PROPERTY(int themeIndex READ ThemeIndex WRITE SetThemeIndex NOTIFY themeIndexChanged)
    Q_PROPERTY(bool diagnostics READ Diagnostics WRITE SetDiagnostics NOTIFY diagnosticsChanged)
    Q_PROPERTY(QString logsFolder READ LogsFolder CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *saveCommand READ SaveCommand CONSTANT)

public:
    SettingsViewModel(SettingsStore &store, bool showRulesFile, QObject *parent = nullptr);

    bool ShowRulesFile() const { return m_showRulesFile; }
    static QStringList ThemeNames();
    QString TenantId() const { return m_tenantId; }
    void SetTenantId(const QString &tenantId);
    QString RulesFile() const { return m_rulesFile; }
    void SetRulesFile(const QString &rulesFile);
    bool UseAzureCli() const { return m_useAzureCli; }
    void SetUseAzureCli(bool useAzureCli);
    int ThemeIndex() const { return m_themeIndex; }
    void SetThemeIndex(int themeIndex);
    bool Diagnostics() const { return m_diagnostics; }
    void SetDiagnostics(bool diagnostics);
    static QString LogsFolder();

    RelayCommand *SaveCommand();

    // Checks and stores the edits; raises `saved` on success, sets `error` otherwise.
    void Save();

    // The file the picker chose; one without a local path changes nothing.
    Q_INVOKABLE void pickRulesFile(const QUrl &file);

signals:
    void tenantIdChanged();
    void rulesFileChanged();
    void useAzureCliChanged();
    void themeIndexChanged();
    void diagnosticsChanged();
    void saved();

private:
    SettingsStore &m_store;
    bool m_showRulesFile;
    QString m_tenantId;
    QString m_rulesFile;
    bool m_useAzureCli = false;
    int m_themeIndex = -1;
    bool m_diagnostics = false;
    RelayCommand *m_saveCommand = nullptr;
};

} // namespace Tarnwick::Desktop
