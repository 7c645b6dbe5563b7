#include "AssistantSettingsViewModel.h"

#include "Tarnwick.Desktop/Services/ErrorText.h"

#include "Tarnwick.Assistant/AssistantException.h"
#include "Tarnwick.Assistant/AssistantSettings.h"

#include <QPointer>

namespace Tarnwick::Desktop {

using Assistant::AssistantException;
using Assistant::AssistantProvider;
using Assistant::AssistantSettings;

namespace {

constexpr AssistantProvider ProviderList[] = {AssistantProvider::Anthropic, AssistantProvider::OpenAI};
constexpr int ProviderCount = 2;

std::optional<QString> Trimmed(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

} // namespace

AssistantSettingsViewModel::AssistantSettingsViewModel(std::shared_ptr<const Assistant::AssistantService> service,
                                                       QObject *parent)
    : ScreenViewModel(parent), m_service(std::move(service))
{
    std::optional<AssistantSettings> loaded;
    try {
        loaded = m_service->Store().Load();
    } catch (const Core::Error &failure) {
        // An unreadable file opens the dialog with the defaults and says why; Save replaces it.
        SetError(failure.Message());
    }
    m_model = loaded ? loaded->Model : QString::fromLatin1(AssistantSettings::DefaultAnthropicModel);
    m_endpoint = loaded ? loaded->Endpoint.value_or(QString()) : QString();
    SetProviderIndex(loaded && loaded->Provider == AssistantProvider::OpenAI ? 1 : 0);
    RefreshKey();
}

QString AssistantSettingsViewModel::DefaultModel(int providerIndex)
{
    return providerIndex == 0 ? QString::fromLatin1(AssistantSettings::DefaultAnthropicModel) : QString();
}

QStringList AssistantSettingsViewModel::ProviderNames() const
{
    QStringList names;
    for (AssistantProvider provider : ProviderList)
        names.push_back(AssistantSettings::NameOf(provider));
    return names;
}

AssistantProvider AssistantSettingsViewModel::Provider() const
{
    return m_providerIndex >= 0 && m_providerIndex < ProviderCount ? ProviderList[m_providerIndex]
                                                                   : AssistantProvider::Anthropic;
}

void AssistantSettingsViewModel::SetKey(const QString &key)
{
    SetProperty(m_key, key, &AssistantSettingsViewModel::keyChanged);
}

void AssistantSettingsViewModel::SetModel(const QString &model)
{
    SetProperty(m_model, model, &AssistantSettingsViewModel::modelChanged);
}

void AssistantSettingsViewModel::SetEndpoint(const QString &endpoint)
{
    SetProperty(m_endpoint, endpoint, &AssistantSettingsViewModel::endpointChanged);
}

void AssistantSettingsViewModel::SetModels(const QStringList &models)
{
    SetProperty(m_models, models, &AssistantSettingsViewModel::modelsChanged);
}

void AssistantSettingsViewModel::SetModelsNote(const QString &note)
{
    SetProperty(m_modelsNote, note, &AssistantSettingsViewModel::modelsNoteChanged);
}

void AssistantSettingsViewModel::SetTestResult(const std::optional<QString> &result)
{
    SetProperty(m_testResult, result, &AssistantSettingsViewModel::testResultChanged);
}

void AssistantSettingsViewModel::SetProviderIndex(int index)
{
    if (index == m_providerIndex)
        return;
    const int old = m_providerIndex;
    m_providerIndex = index;
    OnProviderIndexChanged(old, index);
    Announce(&AssistantSettingsViewModel::providerIndexChanged);
}

void AssistantSettingsViewModel::OnProviderIndexChanged(int oldIndex, int newIndex)
{
    Q_UNUSED(newIndex);
    const QString oldDefault = oldIndex >= 0 && oldIndex < ProviderCount ? DefaultModel(oldIndex) : QString();
    // Only a model that is still the old provider's default follows the provider.
    if (m_model.trimmed() == oldDefault)
        SetModel(DefaultModel(m_providerIndex >= 0 && m_providerIndex < ProviderCount ? m_providerIndex : 0));
    SetModels({});
    SetModelsNote(QString());
    RefreshKey();
}

void AssistantSettingsViewModel::RefreshKey()
{
    SetProperty(m_hasKey, m_service->Secrets().Has(Provider()), &AssistantSettingsViewModel::hasKeyChanged);
    const QString name = AssistantSettings::NameOf(Provider());
    SetProperty(m_keyNote,
                m_hasKey
                    ? QStringLiteral("An ") + name +
                          QStringLiteral(" key is saved in the system's secure store. Leave this empty to keep it.")
                    : QStringLiteral("Your ") + name +
                          QStringLiteral(" key. It goes only to the system's secure store, and only ever to ") + name +
                          QStringLiteral("."),
                &AssistantSettingsViewModel::keyNoteChanged);
}

QString AssistantSettingsViewModel::FailureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AssistantException &refused) {
        return refused.Message();
    } catch (...) {
        return ErrorText::Short(std::current_exception());
    }
}

AsyncRelayCommand *AssistantSettingsViewModel::ListModelsCommand()
{
    if (!m_listModelsCommand)
        m_listModelsCommand =
            new AsyncRelayCommand(AsyncRelayCommand::Body([this] { return ListModelsAsync(); }), {}, this);
    return m_listModelsCommand;
}

AsyncRelayCommand *AssistantSettingsViewModel::TestCommand()
{
    if (!m_testCommand)
        m_testCommand = new AsyncRelayCommand(AsyncRelayCommand::Body([this] { return TestAsync(); }), {}, this);
    return m_testCommand;
}

RelayCommand *AssistantSettingsViewModel::SaveCommand()
{
    if (!m_saveCommand)
        m_saveCommand = new RelayCommand([this] { Save(); }, {}, this);
    return m_saveCommand;
}

RelayCommand *AssistantSettingsViewModel::ForgetKeyCommand()
{
    if (!m_forgetKeyCommand)
        m_forgetKeyCommand = new RelayCommand([this] { ForgetKey(); }, {}, this);
    return m_forgetKeyCommand;
}

QCoro::Task<void> AssistantSettingsViewModel::ListModelsAsync()
{
    // The dialog may close while the list is read: the service is held here, and the result is
    // dropped when the view model is gone.
    QPointer<AssistantSettingsViewModel> self(this);
    const std::shared_ptr<const Assistant::AssistantService> service = m_service;
    SetError(std::nullopt);
    SetIsBusy(true);
    std::exception_ptr failure;
    std::vector<Assistant::AssistantModel> models;
    try {
        const AssistantProvider provider = Provider();
        const std::optional<QString> endpoint = Trimmed(m_endpoint);
        const std::optional<QString> key = Trimmed(m_key);
        models = co_await service->ModelsAsync(provider, endpoint, key, {});
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        SetError(FailureText(failure));
    } else {
        QStringList ids;
        for (const Assistant::AssistantModel &model : models)
            ids.push_back(model.Id);
        SetModels(ids);
        if (m_model.trimmed().isEmpty() && !ids.isEmpty())
            SetModel(ids.front());
        SetModelsNote(ids.isEmpty()
                          ? AssistantSettings::NameOf(Provider()) + QStringLiteral(" listed no models for this key.")
                          : QString::number(ids.size()) + QStringLiteral(" models, newest first."));
    }
    SetIsBusy(false);
}

bool AssistantSettingsViewModel::SaveCore()
{
    SetError(std::nullopt);
    try {
        AssistantSettings settings{Provider(), Trimmed(m_endpoint), m_model};
        const AssistantSettings checked = settings.Checked();
        if (m_key.trimmed().isEmpty() && !m_hasKey) {
            SetError(QStringLiteral("Give your ") + AssistantSettings::NameOf(Provider()) + QStringLiteral(" key."));
            return false;
        }
        m_service->Store().Save(checked);
        if (m_key.trimmed().isEmpty())
            return true;
        m_service->Secrets().Set(Provider(), m_key.trimmed());
        SetKey(QString());
        RefreshKey();
        return true;
    } catch (...) {
        SetError(FailureText(std::current_exception()));
        return false;
    }
}

void AssistantSettingsViewModel::Save()
{
    if (SaveCore())
        emit saved();
}

QCoro::Task<void> AssistantSettingsViewModel::TestAsync()
{
    QPointer<AssistantSettingsViewModel> self(this);
    const std::shared_ptr<const Assistant::AssistantService> service = m_service;
    SetTestResult(std::nullopt);
    if (!SaveCore())
        co_return;
    SetIsBusy(true);
    std::exception_ptr failure;
    Assistant::AssistantReply reply;
    try {
        reply = co_await service->TestAsync({});
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        SetError(FailureText(failure));
    else
        SetTestResult(reply.Model + QStringLiteral(" answered. The settings and the key work."));
    SetIsBusy(false);
}

void AssistantSettingsViewModel::ForgetKey()
{
    m_service->Secrets().Store().Remove(Assistant::AssistantSecrets::Key(Provider()));
    SetKey(QString());
    RefreshKey();
}

} // namespace Tarnwick::Desktop
