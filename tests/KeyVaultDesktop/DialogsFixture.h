#pragma once

#include "SpineFixture.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"

#include "Tarnwick.Desktop/Services/IDialogService.h"
#include "Tarnwick.Desktop/Settings/SettingsStore.h"
#include "Tarnwick.Desktop/ViewModels/AccountViewModel.h"

#include "Tarnwick.Core/Async/CompletionEvent.h"
#include "Tarnwick.Vault/IVaultService.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Tarnwick::Testing {

// What the add-secret, history, deleted-secrets, Compare, copy, find, rules-check and
// recent-changes screens ask of the vault service. Every call
// is recorded and answered by the next scripted answer of its kind (an answer may throw); while
// `hold` is on, a call waits until the test releases it, so tests decide when each answer lands.
class DialogsFakeVaultService final : public Vault::IVaultService
{
public:
    struct Call
    {
        QString operation{};
        QString name{};
        QString value{};
        std::optional<QString> contentType{};
        bool recover = false;
        QString version{};
        bool letters = false;
        bool authors = false;
        std::optional<QString> tenantId{};
        std::vector<Vault::VaultReference> vaults{};
        std::vector<QString> names{};
        std::vector<Vault::VaultInfo> listed{};
        int days = 0;
        bool includeCertificates = false;
    };

    template<typename T>
    using Script = std::deque<std::function<T()>>;

    Script<std::vector<Vault::SecretAddResult>> adds;
    Script<std::vector<Vault::DeletedSecretInfo>> deletedLists;
    Script<std::vector<Vault::SecretRecoverResult>> recovers;
    Script<Vault::SecretHistory> histories;
    Script<std::vector<Vault::SecretVersionValue>> versionValues;
    Script<Vault::SecretWriteResult> rollbacks;
    Script<Vault::NameDriftReport> nameDrifts;
    Script<Vault::ValueDriftReport> valueDrifts;
    Script<std::vector<Vault::SecretSyncResult>> syncs;
    Script<Vault::ValueDriftReport> states;
    Script<std::vector<Vault::SecretWriteResult>> copies;
    Script<Vault::SecretSearchResult> finds;
    Script<Vault::RevealedSecret> values;
    Script<Vault::RuleCheckReport> ruleChecks;
    Script<Vault::VaultChanges> changes;
    Script<std::vector<Vault::VaultInfo>> vaultLists;
    Script<std::vector<Vault::SecretSummary>> secretLists;

    std::vector<Call> calls;
    bool hold = false;
    // Calls that have given their answer (or failure) back.
    int answered = 0;

    int HeldCount() const { return static_cast<int>(m_held.size()); }
    // Lets the held call with this number (0 = the first held) answer.
    void Release(int held);
    void ReleaseAll();

    QCoro::Task<std::vector<Vault::SecretAddResult>> AddSecretAsync(std::vector<Vault::VaultReference> vaults,
                                                                    QString name, QString value,
                                                                    std::optional<QString> contentType,
                                                                    bool recoverDeleted, std::stop_token stop) override;
    QCoro::Task<std::vector<Vault::DeletedSecretInfo>> GetDeletedSecretsAsync(QUrl vaultUri,
                                                                              std::stop_token stop) override;
    QCoro::Task<std::vector<Vault::SecretRecoverResult>>
    RecoverSecretAsync(std::vector<Vault::VaultReference> vaults, QString name, std::stop_token stop) override;
    QCoro::Task<Vault::SecretHistory> GetSecretHistoryAsync(Vault::VaultReference vault, QString name, bool letters,
                                                            bool authors, std::optional<QString> tenantId,
                                                            std::stop_token stop) override;
    QCoro::Task<std::vector<Vault::SecretVersionValue>> GetSecretVersionValuesAsync(QUrl vaultUri, QString name,
                                                                                    std::vector<QString> versions,
                                                                                    std::stop_token stop) override;
    QCoro::Task<Vault::SecretWriteResult> RollbackSecretAsync(Vault::VaultReference vault, QString name,
                                                              QString version, std::stop_token stop) override;

    QCoro::Task<Vault::NameDriftReport> GetNameDriftAsync(std::vector<Vault::VaultReference> vaults,
                                                          bool includeCertificates, std::stop_token stop) override;
    QCoro::Task<Vault::ValueDriftReport> GetValueDriftAsync(std::vector<Vault::VaultReference> vaults,
                                                            bool includeCertificates, std::stop_token stop) override;
    QCoro::Task<std::vector<Vault::SecretSyncResult>> SyncSecretsAsync(Vault::VaultReference source,
                                                                       std::vector<Vault::VaultReference> targets,
                                                                       std::vector<QString> names,
                                                                       std::stop_token stop) override;

    // The rest: the calls without a script of their own above fail the test.
    QCoro::Task<std::vector<Vault::VaultInfo>> GetVaultsAsync(std::optional<QString>, std::stop_token) override;
    QCoro::Task<Vault::RevealedSecret> GetSecretValueAsync(QUrl, QString, std::stop_token) override;
    QCoro::Task<std::vector<Vault::SecretSummary>> GetSecretsAsync(QUrl, bool, std::stop_token) override;
    QCoro::Task<std::vector<Vault::SecretValue>> GetSecretValuesAsync(QUrl, std::vector<QString>,
                                                                      std::stop_token) override;
    QCoro::Task<Vault::SecretSearchResult> FindSecretsAsync(std::vector<Vault::VaultInfo>, QString, bool,
                                                            std::stop_token) override;
    QCoro::Task<Vault::ValueDriftReport> GetSecretStateAsync(std::vector<Vault::VaultReference>, QString,
                                                             std::stop_token) override;
    QCoro::Task<std::vector<Vault::SecretWriteResult>> SetSecretAsync(std::vector<Vault::VaultReference>, QString,
                                                                      QString, std::optional<QString>,
                                                                      std::stop_token) override;
    QCoro::Task<std::vector<Vault::SecretWriteResult>>
        CopySecretAsync(Vault::VaultReference, std::vector<Vault::VaultReference>, QString, std::stop_token) override;
    QCoro::Task<std::vector<Vault::SecretDeleteResult>> DeleteSecretAsync(std::vector<Vault::VaultReference>, QString,
                                                                          std::stop_token) override;
    QCoro::Task<Vault::RuleCheckReport> CheckRulesAsync(std::vector<Vault::VaultReference>, Vault::VaultRules, bool,
                                                        std::stop_token) override;
    QCoro::Task<Vault::VaultChanges> GetVaultChangesAsync(Vault::VaultReference, int, std::optional<QString>,
                                                          std::stop_token) override;

private:
    template<typename T>
    QCoro::Task<T> AnswerAsync(Script<T> &script, Call call);

    std::vector<std::shared_ptr<Core::Async::CompletionEvent>> m_held;
};

// The confirmation: records each question and answers from a queue (Yes once it is empty).
class DialogsConfirm final : public Desktop::IDialogService
{
public:
    struct Question
    {
        QString question;
        std::optional<QString> detail;
    };

    QCoro::Task<bool> ConfirmAsync(QString question, std::optional<QString> detail) override;

    std::deque<bool> answers;
    std::vector<Question> asked;
};

// The window opener: records what the screens ask it to open and opens nothing.
class OpenedWindows final : public KeyVault::Desktop::IKeyVaultWindows
{
public:
    struct Opened
    {
        QString kind;
        QUrl vaultUri;
        QString name;
        bool hasCallback = false;
    };

    QQuickWindow *ShowModeless(const QString &, QObject *) override { return nullptr; }
    QCoro::Task<void> ShowModalAsync(QString, QObject *) override { co_return; }
    void OpenHistory(KeyVault::Desktop::KeyVaultServices &, const Vault::VaultInfo &vault, const QString &name,
                     std::function<void()> reload) override
    {
        opened.push_back({QStringLiteral("history"), vault.VaultUri, name, static_cast<bool>(reload)});
    }

    std::vector<Opened> opened;
};

// The hub of the screens over the fake service, the scripted confirmation, a recording
// clipboard and a signed-in account.
class DialogsHub
{
public:
    DialogsHub();
    ~DialogsHub();

    static Vault::VaultInfo TestVault();
    // Another listed vault, at https://<name>.vault.test/.
    static Vault::VaultInfo Listed(const QString &name, const QString &location = QStringLiteral("westeurope"));
    // Makes the rules file and points the settings at it.
    void UseRulesFile(const QByteArray &content);

    StubSignIn signIn;
    NoPhotos photos;
    DialogsConfirm dialogs;
    OpenedWindows windows;
    std::shared_ptr<DialogsFakeVaultService> vault = std::make_shared<DialogsFakeVaultService>();
    std::unique_ptr<Desktop::SettingsStore> settings;
    std::unique_ptr<Desktop::AccountViewModel> account;
    std::unique_ptr<KeyVault::Desktop::KeyVaultServices> services;

    // What was put on the clipboard; the writer answers `clipboardKept` or throws `clipboardFailure`.
    std::vector<QString> clipboard;
    bool clipboardKept = true;
    std::optional<QString> clipboardFailure;
    int callbacks = 0;
};

// The view models' tests over the hub; the windows' tests are DialogsWindowTest.
class DialogsTest : public ::testing::Test, public DialogsHub
{
};

} // namespace Tarnwick::Testing
