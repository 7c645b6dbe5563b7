#pragma once

#include "RelayCommand.h"
#include "ScreenViewModel.h"

#include "Tarnwick.Assistant/AssistantRecords.h"
#include "Tarnwick.Assistant/AssistantService.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QtQmlIntegration>

#include <memory>
#include <optional>

namespace Tarnwick::Desktop {

// The assistant settings dialog: provider, key, model and endpoint. Nothing is written before
// Save or Test; a typed key lives only here until it is stored, and is then emptied.
class AssistantSettingsViewModel : public Tarnwick::Desktop::ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the assistant panel.")
    Q_PROPERTY(QStringList providerNames READ ProviderNames CONSTANT)
    Q_PROPERTY(QStringList models READ Models NOTIFY modelsChanged)
    Q_PROPERTY(QString modelsNote READ ModelsNote NOTIFY modelsNoteChanged)
    Q_PROPERTY(QString key READ Key WRITE SetKey NOTIFY keyChanged)
    Q_PROPERTY(QString keyNote READ KeyNote NOTIFY keyNoteChanged)
    Q_PROPERTY(QString model READ Model WRITE SetModel NOTIFY modelChanged)
    Q_PROPERTY(QString endpoint READ Endpoint WRITE SetEndpoint NOTIFY endpointChanged)
    Q_PROPERTY(QVariant testResult READ TestResultValue NOTIFY testResultChanged)
    Q_PROPERTY(int providerIndex READ ProviderIndex WRITE SetProviderIndex NOTIFY providerIndexChanged)
    Q_PROPERTY(bool hasKey READ HasKey NOTIFY hasKeyChanged)
    Q_PROPERTY(QString file READ File CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *listModelsCommand READ ListModelsCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *testCommand READ TestCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *saveCommand READ SaveCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *forgetKeyCommand READ ForgetKeyCommand CONSTANT)

public:
    explicit AssistantSettingsViewModel(std::shared_ptr<const Assistant::AssistantService> service,
                                        QObject *parent = nullptr);

    static QString DefaultModel(int providerIndex);

    const std::shared_ptr<const Assistant::AssistantService> &Service() const { return m_service; }
    QStringList ProviderNames() const;
    const QStringList &Models() const { return m_models; }
    const QString &ModelsNote() const { return m_modelsNote; }
    const QString &Key() const { return m_key; }
    void SetKey(const QString &key);
    const QString &KeyNote() const { return m_keyNote; }
    const QString &Model() const { return m_model; }
    void SetModel(const QString &model);
    const QString &Endpoint() const { return m_endpoint; }
    void SetEndpoint(const QString &endpoint);
    const std::optional<QString> &TestResult() const { return m_testResult; }
    int ProviderIndex() const { return m_providerIndex; }
    void SetProviderIndex(int index);
    bool HasKey() const { return m_hasKey; }
    Assistant::AssistantProvider Provider() const;
    QString File() const { return m_service->Store().Path(); }

    AsyncRelayCommand *ListModelsCommand();
    AsyncRelayCommand *TestCommand();
    RelayCommand *SaveCommand();
    RelayCommand *ForgetKeyCommand();

    void RefreshKey();
    QCoro::Task<void> ListModelsAsync();
    QCoro::Task<void> TestAsync();
    void Save();
    bool SaveCore();
    void ForgetKey();

signals:
    void saved();
    void modelsChanged();
    void modelsNoteChanged();
    void keyChanged();
    void keyNoteChanged();
    void modelChanged();
    void endpointChanged();
    void testResultChanged();
    void providerIndexChanged();
    void hasKeyChanged();

private:
    QVariant TestResultValue() const { return NullableText(m_testResult); }
    void SetModels(const QStringList &models);
    void SetModelsNote(const QString &note);
    void SetTestResult(const std::optional<QString> &result);
    void OnProviderIndexChanged(int oldIndex, int newIndex);
    static QString FailureText(const std::exception_ptr &failure);

    std::shared_ptr<const Assistant::AssistantService> m_service;
    QStringList m_models;
    QString m_modelsNote;
    QString m_key;
    QString m_keyNote;
    QString m_model;
    QString m_endpoint;
    std::optional<QString> m_testResult;
    AsyncRelayCommand *m_listModelsCommand = nullptr;
    AsyncRelayCommand *m_testCommand = nullptr;
    RelayCommand *m_saveCommand = nullptr;
    RelayCommand *m_forgetKeyCommand = nullptr;
    int m_providerIndex = 0;
    bool m_hasKey = false;
};

} // namespace Tarnwick::Desktop
