#include "DialogsFixture.h"

#include "Tarnwick.Core/Errors.h"

#include <QDir>
#include <QFile>

namespace Tarnwick::Testing {

namespace {

[[noreturn]] void NotUsed(const char *operation)
{
    ADD_FAILURE() << "unexpected call of " << operation;
    throw Core::Error(QStringLiteral("Not used here."));
}

} // namespace

template<typename T>
QCoro::Task<T> DialogsFakeVaultService::AnswerAsync(Script<T> &script, Call call)
{
    const QString operation = call.operation;
    calls.push_back(std::move(call));
    std::function<T()> answer;
    if (script.empty()) {
        ADD_FAILURE() << "unscripted call of " << operation.toStdString();
        answer = []() -> T { throw Core::Error(QStringLiteral("Unscripted call.")); };
    } else {
        answer = std::move(script.front());
        script.pop_front();
    }
    if (hold) {
        auto gate = std::make_shared<Core::Async::CompletionEvent>();
        m_held.push_back(gate);
        co_await gate->WaitAsync({});
    }
    ++answered;
    co_return answer();
}

void DialogsFakeVaultService::Release(int held)
{
    m_held.at(static_cast<std::size_t>(held))->Set();
}

void DialogsFakeVaultService::ReleaseAll()
{
    for (auto &gate : m_held)
        gate->Set();
}

QCoro::Task<std::vector<Vault::SecretAddResult>>
DialogsFakeVaultService::AddSecretAsync(std::vector<Vault::VaultReference> vaults, QString name, QString value,
                                        std::optional<QString> contentType, bool recoverDeleted, std::stop_token)
{
    Call call{.operation = QStringLiteral("add"),
              .name = name,
              .value = value,
              .contentType = contentType,
              .recover = recoverDeleted,
              .vaults = vaults};
    return AnswerAsync(adds, std::move(call));
}

QCoro::Task<std::vector<Vault::DeletedSecretInfo>> DialogsFakeVaultService::GetDeletedSecretsAsync(QUrl vaultUri,
                                                                                                   std::stop_token)
{
    Call call{.operation = QStringLiteral("deleted"), .vaults = {Vault::VaultReference{QString(), vaultUri}}};
    return AnswerAsync(deletedLists, std::move(call));
}

QCoro::Task<std::vector<Vault::SecretRecoverResult>>
DialogsFakeVaultService::RecoverSecretAsync(std::vector<Vault::VaultReference> vaults, QString name, std::stop_token)
{
    Call call{.operation = QStringLiteral("recover"), .name = name, .vaults = vaults};
    return AnswerAsync(recovers, std::move(call));
}

QCoro::Task<Vault::SecretHistory>
DialogsFakeVaultService::GetSecretHistoryAsync(Vault::VaultReference vault, QString name, bool letters, bool authors,
                                               std::optional<QString> tenantId, std::stop_token)
{
    Call call{.operation = QStringLiteral("history"),
              .name = name,
              .letters = letters,
              .authors = authors,
              .tenantId = tenantId,
              .vaults = {vault}};
    return AnswerAsync(histories, std::move(call));
}

QCoro::Task<std::vector<Vault::SecretVersionValue>>
DialogsFakeVaultService::GetSecretVersionValuesAsync(QUrl vaultUri, QString name, std::vector<QString> versions,
                                                     std::stop_token)
{
    Call call{.operation = QStringLiteral("versionValues"),
              .name = name,
              .version = versions.empty() ? QString() : versions.front(),
              .vaults = {Vault::VaultReference{QString(), vaultUri}}};
    EXPECT_EQ(versions.size(), 1u);
    return AnswerAsync(versionValues, std::move(call));
}

QCoro::Task<Vault::SecretWriteResult> DialogsFakeVaultService::RollbackSecretAsync(Vault::VaultReference vault,
                                                                                   QString name, QString version,
                                                                                   std::stop_token)
{
    Call call{.operation = QStringLiteral("rollback"), .name = name, .version = version, .vaults = {vault}};
    return AnswerAsync(rollbacks, std::move(call));
}

QCoro::Task<Vault::NameDriftReport>
DialogsFakeVaultService::GetNameDriftAsync(std::vector<Vault::VaultReference> vaults, bool includeCertificates,
                                           std::stop_token)
{
    Call call{.operation = QStringLiteral("nameDrift"), .vaults = vaults, .includeCertificates = includeCertificates};
    return AnswerAsync(nameDrifts, std::move(call));
}

QCoro::Task<Vault::ValueDriftReport>
DialogsFakeVaultService::GetValueDriftAsync(std::vector<Vault::VaultReference> vaults, bool includeCertificates,
                                            std::stop_token)
{
    Call call{.operation = QStringLiteral("valueDrift"), .vaults = vaults, .includeCertificates = includeCertificates};
    return AnswerAsync(valueDrifts, std::move(call));
}

QCoro::Task<std::vector<Vault::SecretSyncResult>>
DialogsFakeVaultService::SyncSecretsAsync(Vault::VaultReference source, std::vector<Vault::VaultReference> targets,
                                          std::vector<QString> names, std::stop_token)
{
    std::vector<Vault::VaultReference> vaults{source};
    vaults.insert(vaults.end(), targets.begin(), targets.end());
    Call call{.operation = QStringLiteral("sync"), .vaults = vaults, .names = names};
    return AnswerAsync(syncs, std::move(call));
}

QCoro::Task<std::vector<Vault::VaultInfo>> DialogsFakeVaultService::GetVaultsAsync(std::optional<QString>,
                                                                                   std::stop_token)
{
    Call call{.operation = QStringLiteral("vaults")};
    return AnswerAsync(vaultLists, std::move(call));
}
QCoro::Task<Vault::RevealedSecret> DialogsFakeVaultService::GetSecretValueAsync(QUrl vaultUri, QString name,
                                                                                std::stop_token)
{
    Call call{
        .operation = QStringLiteral("value"), .name = name, .vaults = {Vault::VaultReference{QString(), vaultUri}}};
    return AnswerAsync(values, std::move(call));
}
QCoro::Task<std::vector<Vault::SecretSummary>>
DialogsFakeVaultService::GetSecretsAsync(QUrl vaultUri, bool includeCertificates, std::stop_token)
{
    Call call{.operation = QStringLiteral("secrets"),
              .vaults = {Vault::VaultReference{QString(), vaultUri}},
              .includeCertificates = includeCertificates};
    return AnswerAsync(secretLists, std::move(call));
}
QCoro::Task<std::vector<Vault::SecretValue>> DialogsFakeVaultService::GetSecretValuesAsync(QUrl, std::vector<QString>,
                                                                                           std::stop_token)
{
    NotUsed("GetSecretValuesAsync");
}
QCoro::Task<Vault::SecretSearchResult> DialogsFakeVaultService::FindSecretsAsync(std::vector<Vault::VaultInfo> vaults,
                                                                                 QString text, bool includeCertificates,
                                                                                 std::stop_token)
{
    Call call{.operation = QStringLiteral("find"),
              .name = text,
              .listed = vaults,
              .includeCertificates = includeCertificates};
    return AnswerAsync(finds, std::move(call));
}
QCoro::Task<Vault::ValueDriftReport>
DialogsFakeVaultService::GetSecretStateAsync(std::vector<Vault::VaultReference> vaults, QString name, std::stop_token)
{
    Call call{.operation = QStringLiteral("state"), .name = name, .vaults = vaults};
    return AnswerAsync(states, std::move(call));
}
QCoro::Task<std::vector<Vault::SecretWriteResult>>
DialogsFakeVaultService::SetSecretAsync(std::vector<Vault::VaultReference>, QString, QString, std::optional<QString>,
                                        std::stop_token)
{
    NotUsed("SetSecretAsync");
}
QCoro::Task<std::vector<Vault::SecretWriteResult>>
DialogsFakeVaultService::CopySecretAsync(Vault::VaultReference source, std::vector<Vault::VaultReference> targets,
                                         QString name, std::stop_token)
{
    std::vector<Vault::VaultReference> vaults{source};
    vaults.insert(vaults.end(), targets.begin(), targets.end());
    Call call{.operation = QStringLiteral("copy"), .name = name, .vaults = vaults};
    return AnswerAsync(copies, std::move(call));
}
QCoro::Task<std::vector<Vault::SecretDeleteResult>>
DialogsFakeVaultService::DeleteSecretAsync(std::vector<Vault::VaultReference>, QString, std::stop_token)
{
    NotUsed("DeleteSecretAsync");
}
QCoro::Task<Vault::RuleCheckReport> DialogsFakeVaultService::CheckRulesAsync(std::vector<Vault::VaultReference> vaults,
                                                                             Vault::VaultRules,
                                                                             bool includeCertificates, std::stop_token)
{
    Call call{.operation = QStringLiteral("rules"), .vaults = vaults, .includeCertificates = includeCertificates};
    return AnswerAsync(ruleChecks, std::move(call));
}
QCoro::Task<Vault::VaultChanges> DialogsFakeVaultService::GetVaultChangesAsync(Vault::VaultReference vault, int days,
                                                                               std::optional<QString> tenantId,
                                                                               std::stop_token)
{
    Call call{.operation = QStringLiteral("changes"), .tenantId = tenantId, .vaults = {vault}, .days = days};
    return AnswerAsync(changes, std::move(call));
}

QCoro::Task<bool> DialogsConfirm::ConfirmAsync(QString question, std::optional<QString> detail)
{
    asked.push_back({question, detail});
    bool answer = true;
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    co_return answer;
}

DialogsHub::DialogsHub()
{
    settings = std::make_unique<Desktop::SettingsStore>(QDir(DataFolder()).filePath(QStringLiteral("desktop.json")));
    account = std::make_unique<Desktop::AccountViewModel>(signIn, *settings, photos);
    auto service = vault;
    services = std::make_unique<KeyVault::Desktop::KeyVaultServices>(
        [service](std::shared_ptr<Core::TokenCredential>) -> std::shared_ptr<Vault::IVaultService> { return service; },
        [](std::shared_ptr<Core::TokenCredential>) { return std::shared_ptr<Core::WebAppService>(); }, *account,
        *settings, dialogs,
        [this](const QString &text) {
            if (clipboardFailure)
                throw Core::Error(*clipboardFailure);
            clipboard.push_back(text);
            return clipboardKept;
        },
        windows);
    signIn.account = Core::SignInAccount{QStringLiteral("ada@contoso.example"), QStringLiteral("tenant-a")};
    Await(account->RefreshAsync());
    EXPECT_TRUE(account->IsSignedIn());
}

DialogsHub::~DialogsHub() = default;

Vault::VaultInfo DialogsHub::TestVault()
{
    Vault::VaultInfo info;
    info.Name = QStringLiteral("kv-orders");
    info.VaultUri = QUrl(QStringLiteral("https://kv-orders.vault.test/"));
    info.Location = QStringLiteral("westeurope");
    return info;
}

Vault::VaultInfo DialogsHub::Listed(const QString &name, const QString &location)
{
    Vault::VaultInfo info;
    info.Name = name;
    info.VaultUri = QUrl(QStringLiteral("https://%1.vault.test/").arg(name));
    info.Location = location;
    return info;
}

void DialogsHub::UseRulesFile(const QByteArray &content)
{
    QDir().mkpath(DataFolder());
    const QString path = QDir(DataFolder()).filePath(QStringLiteral("tarnwick.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    Desktop::DesktopSettings current = settings->Current();
    current.RulesFile = path;
    settings->SetCurrent(current);
}

} // namespace Tarnwick::Testing
