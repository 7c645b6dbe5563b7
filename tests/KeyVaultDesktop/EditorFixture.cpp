#include "EditorFixture.h"

#include <QDir>

namespace Tarnwick::Testing {

using KeyServices = KeyVault::Desktop::KeyVaultServices;
using KeyVault::Desktop::SecretRowViewModel;
using KeyVault::Desktop::VaultEditorViewModel;

namespace {

Core::Error NotHere()
{
    return Core::Error(std::string("not used by the editor"));
}

} // namespace

void FakeVaultService::Add(const QString &name, const QString &value, Vault::SecretAttention attention,
                           Vault::ValueState state)
{
    Secret secret;
    secret.summary.Name = name;
    secret.summary.UpdatedOn = QDateTime(QDate(2024, 3, 5), QTime(12, 0));
    secret.summary.ContentType = QStringLiteral("text/plain");
    secret.summary.Attention = attention;
    secret.summary.Enabled = state != Vault::ValueState::Disabled;
    if (attention == Vault::SecretAttention::ExpiresSoon || attention == Vault::SecretAttention::Expired)
        secret.summary.ExpiresOn = QDateTime(QDate(2025, 1, 31), QTime(12, 0));
    secret.state = state;
    secret.value = value;
    secrets[name] = secret;
}

void FakeVaultService::Release(std::size_t call)
{
    calls.at(call).released->Set();
}

int FakeVaultService::Count(const QString &kind) const
{
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&kind](const Call &c) { return c.kind == kind; }));
}

int FakeVaultService::Last(const QString &kind) const
{
    for (int i = static_cast<int>(calls.size()) - 1; i >= 0; --i) {
        if (calls[static_cast<std::size_t>(i)].kind == kind)
            return i;
    }
    return -1;
}

QCoro::Task<void> FakeVaultService::EnterAsync(Call call, std::stop_token stop)
{
    auto released = std::make_shared<Core::Async::CompletionEvent>();
    call.released = released;
    const QString kind = call.kind;
    calls.push_back(std::move(call));
    if (hold)
        co_await released->WaitAsync(stop);
    const auto failure = failures.find(kind);
    if (failure != failures.end())
        throw Core::Error(failure->second);
}

QCoro::Task<std::vector<Vault::VaultInfo>> FakeVaultService::GetVaultsAsync(std::optional<QString>, std::stop_token)
{
    throw NotHere();
}
QCoro::Task<Vault::NameDriftReport> FakeVaultService::GetNameDriftAsync(std::vector<Vault::VaultReference>, bool,
                                                                        std::stop_token)
{
    throw NotHere();
}
QCoro::Task<Vault::ValueDriftReport> FakeVaultService::GetValueDriftAsync(std::vector<Vault::VaultReference>, bool,
                                                                          std::stop_token)
{
    throw NotHere();
}

QCoro::Task<Vault::RevealedSecret> FakeVaultService::GetSecretValueAsync(QUrl, QString name, std::stop_token)
{
    Call call{QStringLiteral("value"), {name}, {}, {}, {}};
    co_await EnterAsync(std::move(call));
    const auto found = secrets.find(name);
    if (found == secrets.end() || found->second.state != Vault::ValueState::Present)
        throw Core::Error(QStringLiteral("Secret not found: ") + name);
    Vault::RevealedSecret revealed{name, found->second.value, QStringLiteral("v1"), {}};
    co_return revealed;
}

QCoro::Task<std::vector<Vault::SecretSummary>> FakeVaultService::GetSecretsAsync(QUrl, bool, std::stop_token stop)
{
    Call call{QStringLiteral("list"), {}, {}, {}, {}};
    co_await EnterAsync(std::move(call), stop);
    std::vector<Vault::SecretSummary> summaries;
    for (const auto &[name, secret] : secrets)
        summaries.push_back(secret.summary);
    co_return summaries;
}

QCoro::Task<std::vector<Vault::SecretValue>> FakeVaultService::GetSecretValuesAsync(QUrl, std::vector<QString> names,
                                                                                    std::stop_token)
{
    Call call{QStringLiteral("values"), names, {}, {}, {}};
    co_await EnterAsync(std::move(call));
    std::vector<Vault::SecretValue> values;
    for (const QString &name : names) {
        const auto found = secrets.find(name);
        Vault::SecretValue value;
        value.Name = name;
        if (found == secrets.end()) {
            value.State = Vault::ValueState::Missing;
        } else {
            value.State = found->second.state;
            if (value.State == Vault::ValueState::Present)
                value.Value = found->second.value;
        }
        values.push_back(value);
    }
    co_return values;
}

QCoro::Task<std::vector<Vault::SecretVersionValue>>
FakeVaultService::GetSecretVersionValuesAsync(QUrl, QString, std::vector<QString>, std::stop_token)
{
    throw NotHere();
}
QCoro::Task<Vault::SecretSearchResult> FakeVaultService::FindSecretsAsync(std::vector<Vault::VaultInfo>, QString, bool,
                                                                          std::stop_token)
{
    throw NotHere();
}
QCoro::Task<Vault::ValueDriftReport> FakeVaultService::GetSecretStateAsync(std::vector<Vault::VaultReference>, QString,
                                                                           std::stop_token)
{
    throw NotHere();
}

QCoro::Task<std::vector<Vault::SecretWriteResult>>
FakeVaultService::SetSecretAsync(std::vector<Vault::VaultReference> vaults, QString name, QString value,
                                 std::optional<QString> contentType, std::stop_token)
{
    Call call{QStringLiteral("set"), {name}, value, contentType, {}};
    co_await EnterAsync(std::move(call));
    Vault::SecretWriteResult result;
    result.Vault = vaults.at(0);
    if (failedResult) {
        result.Outcome = Vault::SecretWriteOutcome::Failed;
        result.Error = failedResult;
    } else if (secrets.count(name) && secrets[name].value == value) {
        result.Outcome = Vault::SecretWriteOutcome::AlreadySame;
    } else {
        secrets[name].summary.Name = name;
        secrets[name].value = value;
        result.Outcome = Vault::SecretWriteOutcome::Written;
        result.Version = QStringLiteral("v2");
    }
    std::vector<Vault::SecretWriteResult> results{result};
    co_return results;
}

QCoro::Task<std::vector<Vault::SecretAddResult>> FakeVaultService::AddSecretAsync(std::vector<Vault::VaultReference>,
                                                                                  QString, QString,
                                                                                  std::optional<QString>, bool,
                                                                                  std::stop_token)
{
    throw NotHere();
}
QCoro::Task<std::vector<Vault::SecretWriteResult>>
FakeVaultService::CopySecretAsync(Vault::VaultReference, std::vector<Vault::VaultReference>, QString, std::stop_token)
{
    throw NotHere();
}
QCoro::Task<std::vector<Vault::SecretSyncResult>> FakeVaultService::SyncSecretsAsync(Vault::VaultReference,
                                                                                     std::vector<Vault::VaultReference>,
                                                                                     std::vector<QString>,
                                                                                     std::stop_token)
{
    throw NotHere();
}
QCoro::Task<Vault::SecretWriteResult> FakeVaultService::RollbackSecretAsync(Vault::VaultReference, QString, QString,
                                                                            std::stop_token)
{
    throw NotHere();
}

QCoro::Task<std::vector<Vault::SecretDeleteResult>>
FakeVaultService::DeleteSecretAsync(std::vector<Vault::VaultReference> vaults, QString name, std::stop_token)
{
    Call call{QStringLiteral("delete"), {name}, {}, {}, {}};
    co_await EnterAsync(std::move(call));
    Vault::SecretDeleteResult result;
    result.Vault = vaults.at(0);
    if (failedResult) {
        result.Outcome = Vault::SecretDeleteOutcome::Failed;
        result.Error = failedResult;
    } else if (!secrets.count(name)) {
        result.Outcome = Vault::SecretDeleteOutcome::NotFound;
    } else {
        deleted[name] = secrets[name];
        secrets.erase(name);
        result.Outcome = Vault::SecretDeleteOutcome::Deleted;
        result.ScheduledPurgeDate = purgeDate;
    }
    std::vector<Vault::SecretDeleteResult> results{result};
    co_return results;
}

QCoro::Task<std::vector<Vault::DeletedSecretInfo>> FakeVaultService::GetDeletedSecretsAsync(QUrl, std::stop_token)
{
    throw NotHere();
}

QCoro::Task<std::vector<Vault::SecretRecoverResult>>
FakeVaultService::RecoverSecretAsync(std::vector<Vault::VaultReference> vaults, QString name, std::stop_token)
{
    Call call{QStringLiteral("recover"), {name}, {}, {}, {}};
    co_await EnterAsync(std::move(call));
    Vault::SecretRecoverResult result;
    result.Vault = vaults.at(0);
    if (failedResult) {
        result.Outcome = Vault::SecretRecoverOutcome::Failed;
        result.Error = failedResult;
    } else if (!deleted.count(name)) {
        result.Outcome = Vault::SecretRecoverOutcome::NotDeleted;
    } else {
        secrets[name] = deleted[name];
        deleted.erase(name);
        result.Outcome = Vault::SecretRecoverOutcome::Recovered;
    }
    std::vector<Vault::SecretRecoverResult> results{result};
    co_return results;
}

QCoro::Task<Vault::RuleCheckReport> FakeVaultService::CheckRulesAsync(std::vector<Vault::VaultReference>,
                                                                      Vault::VaultRules, bool, std::stop_token)
{
    throw NotHere();
}
QCoro::Task<Vault::SecretHistory> FakeVaultService::GetSecretHistoryAsync(Vault::VaultReference, QString, bool, bool,
                                                                          std::optional<QString>, std::stop_token)
{
    throw NotHere();
}
QCoro::Task<Vault::VaultChanges> FakeVaultService::GetVaultChangesAsync(Vault::VaultReference, int,
                                                                        std::optional<QString>, std::stop_token)
{
    throw NotHere();
}

QCoro::Task<bool> ScriptedDialogs::ConfirmAsync(QString question, std::optional<QString> detail)
{
    questions.push_back(question);
    details.push_back(detail);
    const bool answer = answers.empty() ? true : answers.front();
    if (!answers.empty())
        answers.pop_front();
    if (hold) {
        auto event = std::make_shared<Core::Async::CompletionEvent>();
        released = event;
        co_await event->WaitAsync({});
    }
    co_return answer;
}

void ScriptedDialogs::Release()
{
    if (released)
        released->Set();
}

void RecordingWindows::OpenHistory(KeyServices &, const Vault::VaultInfo &, const QString &name,
                                   std::function<void()> callback)
{
    opened.push_back(QStringLiteral("history:") + name);
    reload = std::move(callback);
}

void RecordingWindows::OpenDeleted(KeyServices &, const Vault::VaultInfo &, std::function<void()> callback)
{
    opened.push_back(QStringLiteral("deleted"));
    reload = std::move(callback);
}

void RecordingWindows::OpenChanges(KeyServices &, const Vault::VaultInfo &)
{
    opened.push_back(QStringLiteral("changes"));
}

QCoro::Task<void> RecordingWindows::OpenAddAsync(KeyServices &, Vault::VaultInfo, std::vector<QString> names,
                                                 std::function<void()> callback)
{
    opened.push_back(QStringLiteral("add"));
    addNames = std::move(names);
    reload = std::move(callback);
    co_return;
}

QCoro::Task<void> RecordingWindows::OpenCopyAsync(KeyServices &, Vault::VaultInfo, QString name,
                                                  std::vector<Vault::VaultInfo> vaults)
{
    opened.push_back(QStringLiteral("copy:") + name);
    copyVaults = std::move(vaults);
    co_return;
}

EditorTest::EditorTest()
{
    settings = std::make_unique<Desktop::SettingsStore>(QDir(DataFolder()).filePath(QStringLiteral("desktop.json")));
    account = std::make_unique<Desktop::AccountViewModel>(signIn, *settings, photos);
    auto shared = vault;
    services = std::make_unique<KeyServices>(
        [shared](std::shared_ptr<Core::TokenCredential>) -> std::shared_ptr<Vault::IVaultService> { return shared; },
        [](std::shared_ptr<Core::TokenCredential>) { return std::shared_ptr<Core::WebAppService>(); }, *account,
        *settings, dialogs,
        [this](const QString &text) {
            if (clipboardFailure)
                throw Core::Error(*clipboardFailure);
            clipboard.push_back(text);
            return clipboardKeepsOut;
        },
        windows);
    signIn.account = Core::SignInAccount{QStringLiteral("ada@contoso.example"), QStringLiteral("tenant-a")};
    Await(account->RefreshAsync());
}

EditorTest::~EditorTest() = default;

Vault::VaultInfo EditorTest::TestVault()
{
    Vault::VaultInfo info;
    info.Name = QStringLiteral("kv-orders");
    info.VaultUri = QUrl(QStringLiteral("https://kv-orders.vault.test/"));
    info.Location = QStringLiteral("westeurope");
    info.ResourceGroup = QStringLiteral("rg-orders");
    info.SubscriptionName = QStringLiteral("Production");
    return info;
}

std::unique_ptr<VaultEditorViewModel> EditorTest::MakeEditor()
{
    return std::make_unique<VaultEditorViewModel>(TestVault(), *services, [] {
        Vault::VaultInfo other = TestVault();
        other.Name = QStringLiteral("kv-other");
        std::vector<Vault::VaultInfo> all{TestVault(), other};
        return all;
    });
}

void EditorTest::Load(VaultEditorViewModel &editor)
{
    const bool held = vault->hold;
    vault->hold = false;
    Await(editor.LoadAsync());
    vault->hold = held;
}

SecretRowViewModel *EditorTest::Row(VaultEditorViewModel &editor, const QString &name)
{
    for (SecretRowViewModel *row : editor.AllRows()) {
        if (row->Name() == name)
            return row;
    }
    ADD_FAILURE() << "no row " << name.toStdString();
    return nullptr;
}

std::vector<QString> EditorTest::Names(const std::vector<SecretRowViewModel *> &rows)
{
    std::vector<QString> names;
    for (const SecretRowViewModel *row : rows)
        names.push_back(row->Name());
    return names;
}

bool EditorTest::WaitForCall(const QString &kind, int count)
{
    return WaitUntil([&] { return vault->Count(kind) > count; });
}

} // namespace Tarnwick::Testing
