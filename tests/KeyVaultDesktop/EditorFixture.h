#pragma once

#include "SpineFixture.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/VaultEditorViewModel.h"

#include "Tarnwick.Core/Async/CompletionEvent.h"
#include "Tarnwick.Vault/IVaultService.h"

#include <deque>
#include <map>
#include <memory>

namespace Tarnwick::Testing {

// A vault service over one vault held in memory. With `hold` on, every call waits until the
// test releases it, so the test chooses the order in which answers arrive; the answer is made
// at release time from the vault as it is then.
class FakeVaultService final : public Vault::IVaultService
{
public:
    struct Secret
    {
        Vault::SecretSummary summary;
        Vault::ValueState state = Vault::ValueState::Present;
        QString value;
    };

    struct Call
    {
        QString kind; // "list", "values", "value", "set", "delete", "recover"
        std::vector<QString> names;
        std::optional<QString> value;
        std::optional<QString> contentType;
        std::shared_ptr<Core::Async::CompletionEvent> released;
    };

    // The vault's secrets by name.
    std::map<QString, Secret> secrets;
    std::map<QString, Secret> deleted;
    bool hold = false;
    // A thrown failure for every call of a kind.
    std::map<QString, QString> failures;
    // A Failed result (with this text) for writes, deletes and recoveries.
    std::optional<QString> failedResult;
    std::optional<QDateTime> purgeDate;
    std::vector<Call> calls;

    void Add(const QString &name, const QString &value, Vault::SecretAttention attention = Vault::SecretAttention::None,
             Vault::ValueState state = Vault::ValueState::Present);
    // Lets the waiting call with this index (in `calls`) answer.
    void Release(std::size_t call);
    // How many calls of a kind were made.
    int Count(const QString &kind) const;
    // The index of the last call of a kind, or -1.
    int Last(const QString &kind) const;

    QCoro::Task<std::vector<Vault::VaultInfo>> GetVaultsAsync(std::optional<QString>, std::stop_token) override;
    QCoro::Task<Vault::NameDriftReport> GetNameDriftAsync(std::vector<Vault::VaultReference>, bool,
                                                          std::stop_token) override;
    QCoro::Task<Vault::ValueDriftReport> GetValueDriftAsync(std::vector<Vault::VaultReference>, bool,
                                                            std::stop_token) override;
    QCoro::Task<Vault::RevealedSecret> GetSecretValueAsync(QUrl, QString name, std::stop_token) override;
    QCoro::Task<std::vector<Vault::SecretSummary>> GetSecretsAsync(QUrl, bool, std::stop_token stop) override;
    QCoro::Task<std::vector<Vault::SecretValue>> GetSecretValuesAsync(QUrl, std::vector<QString> names,
                                                                      std::stop_token) override;
    QCoro::Task<std::vector<Vault::SecretVersionValue>> GetSecretVersionValuesAsync(QUrl, QString, std::vector<QString>,
                                                                                    std::stop_token) override;
    QCoro::Task<Vault::SecretSearchResult> FindSecretsAsync(std::vector<Vault::VaultInfo>, QString, bool,
                                                            std::stop_token) override;
    QCoro::Task<Vault::ValueDriftReport> GetSecretStateAsync(std::vector<Vault::VaultReference>, QString,
                                                             std::stop_token) override;
    QCoro::Task<std::vector<Vault::SecretWriteResult>> SetSecretAsync(std::vector<Vault::VaultReference> vaults,
                                                                      QString name, QString value,
                                                                      std::optional<QString> contentType,
                                                                      std::stop_token) override;
    QCoro::Task<std::vector<Vault::SecretAddResult>> AddSecretAsync(std::vector<Vault::VaultReference>, QString,
                                                                    QString, std::optional<QString>, bool,
                                                                    std::stop_token) override;
    QCoro::Task<std::vector<Vault::SecretWriteResult>>
        CopySecretAsync(Vault::VaultReference, std::vector<Vault::VaultReference>, QString, std::stop_token) override;
    QCoro::Task<std::vector<Vault::SecretSyncResult>> SyncSecretsAsync(Vault::VaultReference,
                                                                       std::vector<Vault::VaultReference>,
                                                                       std::vector<QString>, std::stop_token) override;
    QCoro::Task<Vault::SecretWriteResult> RollbackSecretAsync(Vault::VaultReference, QString, QString,
                                                              std::stop_token) override;
    QCoro::Task<std::vector<Vault::SecretDeleteResult>> DeleteSecretAsync(std::vector<Vault::VaultReference> vaults,
                                                                          QString name, std::stop_token) override;
    QCoro::Task<std::vector<Vault::DeletedSecretInfo>> GetDeletedSecretsAsync(QUrl, std::stop_token) override;
    QCoro::Task<std::vector<Vault::SecretRecoverResult>> RecoverSecretAsync(std::vector<Vault::VaultReference> vaults,
                                                                            QString name, std::stop_token) override;

    QCoro::Task<Vault::RuleCheckReport> CheckRulesAsync(std::vector<Vault::VaultReference>, Vault::VaultRules, bool,
                                                        std::stop_token) override;
    QCoro::Task<Vault::SecretHistory> GetSecretHistoryAsync(Vault::VaultReference, QString, bool, bool,
                                                            std::optional<QString>, std::stop_token) override;
    QCoro::Task<Vault::VaultChanges> GetVaultChangesAsync(Vault::VaultReference, int, std::optional<QString>,
                                                          std::stop_token) override;

private:
    // Records the call and, when holding, waits for its release; then fails as scripted.
    QCoro::Task<void> EnterAsync(Call call, std::stop_token stop = {});
};

// Yes or No from a queue (Yes when it is empty); a held answer waits for the test.
class ScriptedDialogs final : public Desktop::IDialogService
{
public:
    QCoro::Task<bool> ConfirmAsync(QString question, std::optional<QString> detail) override;

    std::deque<bool> answers;
    bool hold = false;
    std::vector<QString> questions;
    std::vector<std::optional<QString>> details;
    std::shared_ptr<Core::Async::CompletionEvent> released;
    void Release();
};

// Records what the editor asked to open.
class RecordingWindows final : public KeyVault::Desktop::IKeyVaultWindows
{
public:
    QQuickWindow *ShowModeless(const QString &, QObject *) override { return nullptr; }
    QCoro::Task<void> ShowModalAsync(QString, QObject *) override { co_return; }
    void OpenHistory(KeyVault::Desktop::KeyVaultServices &, const Vault::VaultInfo &, const QString &name,
                     std::function<void()> reload) override;
    void OpenDeleted(KeyVault::Desktop::KeyVaultServices &, const Vault::VaultInfo &,
                     std::function<void()> reload) override;
    void OpenChanges(KeyVault::Desktop::KeyVaultServices &, const Vault::VaultInfo &) override;
    QCoro::Task<void> OpenAddAsync(KeyVault::Desktop::KeyVaultServices &, Vault::VaultInfo, std::vector<QString> names,
                                   std::function<void()> reload) override;
    QCoro::Task<void> OpenCopyAsync(KeyVault::Desktop::KeyVaultServices &, Vault::VaultInfo, QString name,
                                    std::vector<Vault::VaultInfo> vaults) override;

    std::vector<QString> opened; // "history:<name>", "deleted", "changes", "add", "copy:<name>"
    std::vector<QString> addNames;
    std::vector<Vault::VaultInfo> copyVaults;
    std::function<void()> reload;
};

// An editor over the fake vault service, signed in, with scripted dialogs and clipboard.
class EditorTest : public ::testing::Test
{
protected:
    EditorTest();
    ~EditorTest() override;

    static Vault::VaultInfo TestVault();
    // A new editor over the hub; the test owns it.
    std::unique_ptr<KeyVault::Desktop::VaultEditorViewModel> MakeEditor();
    // Loads with nothing held.
    void Load(KeyVault::Desktop::VaultEditorViewModel &editor);
    KeyVault::Desktop::SecretRowViewModel *Row(KeyVault::Desktop::VaultEditorViewModel &editor, const QString &name);
    static std::vector<QString> Names(const std::vector<KeyVault::Desktop::SecretRowViewModel *> &rows);
    // Waits until the fake has a call of the kind beyond `count` calls.
    bool WaitForCall(const QString &kind, int count);

    StubSignIn signIn;
    NoPhotos photos;
    ScriptedDialogs dialogs;
    RecordingWindows windows;
    std::shared_ptr<FakeVaultService> vault = std::make_shared<FakeVaultService>();
    std::unique_ptr<Desktop::SettingsStore> settings;
    std::unique_ptr<Desktop::AccountViewModel> account;
    std::unique_ptr<KeyVault::Desktop::KeyVaultServices> services;
    QStringList clipboard;
    bool clipboardKeepsOut = false;
    std::optional<QString> clipboardFailure;
};

} // namespace Tarnwick::Testing
