#pragma once

#include "Audit/VaultAuditService.h"
#include "IVaultService.h"
#include "KeyVault/ISecretClient.h"
#include "SecretFingerprint.h"

#include "Tarnwick.Core/Async/Delay.h"
#include "Tarnwick.Core/Azure/AzureCloud.h"
#include "Tarnwick.Core/Azure/AzureRestClient.h"
#include "Tarnwick.Core/Azure/IResourceGraphService.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace Tarnwick::Vault {

// Where the audit logs of a vault are read: Resource Manager for its diagnostic settings and
// workspace, Log Analytics for the query. Without a REST client, the operations that read the
// audit logs fail; the others do not need it.
struct VaultAuditAccess
{
    std::shared_ptr<Core::AzureRestClient> rest{};
    QString resourceManager = QString::fromLatin1(Core::AzureCloud::PublicResourceManager);
    QString logAnalytics = QString::fromLatin1(VaultAuditService::LogAnalytics);
};

// Keeps nothing between calls: every operation makes a new secrets client for each vault it
// touches (through the factory, which holds the credential and the client options) and a new
// gate for its reads. At most 4 value reads run at once per vault and call; vaults run in
// parallel without a limit. A slot is held for the whole client call, so a read's challenge
// round trip and its retries count against the same slot.
class VaultService final : public IVaultService
{
public:
    using Clock = std::function<QDateTime()>;

    static constexpr int ReadsPerVault = 4;

    // `clock` gives the current UTC instant for the attention rule; the system clock when empty.
    VaultService(SecretClientFactory secretClients, std::shared_ptr<Core::IResourceGraphService> resourceGraph,
                 Clock clock = {}, VaultAuditAccess audit = {});

    QCoro::Task<std::vector<VaultInfo>> GetVaultsAsync(std::optional<QString> tenantId,
                                                       std::stop_token stop = {}) override;
    QCoro::Task<NameDriftReport> GetNameDriftAsync(std::vector<VaultReference> vaults, bool includeCertificates,
                                                   std::stop_token stop = {}) override;
    QCoro::Task<ValueDriftReport> GetValueDriftAsync(std::vector<VaultReference> vaults, bool includeCertificates,
                                                     std::stop_token stop = {}) override;
    QCoro::Task<RevealedSecret> GetSecretValueAsync(QUrl vaultUri, QString name, std::stop_token stop = {}) override;
    QCoro::Task<std::vector<SecretSummary>> GetSecretsAsync(QUrl vaultUri, bool includeCertificates,
                                                            std::stop_token stop = {}) override;
    QCoro::Task<std::vector<SecretValue>> GetSecretValuesAsync(QUrl vaultUri, std::vector<QString> names,
                                                               std::stop_token stop = {}) override;
    QCoro::Task<std::vector<SecretVersionValue>> GetSecretVersionValuesAsync(QUrl vaultUri, QString name,
                                                                             std::vector<QString> versions,
                                                                             std::stop_token stop = {}) override;
    QCoro::Task<SecretSearchResult> FindSecretsAsync(std::vector<VaultInfo> vaults, QString text,
                                                     bool includeCertificates, std::stop_token stop = {}) override;
    QCoro::Task<ValueDriftReport> GetSecretStateAsync(std::vector<VaultReference> vaults, QString name,
                                                      std::stop_token stop = {}) override;

    // Writes, delete and recover.
    QCoro::Task<std::vector<SecretWriteResult>> SetSecretAsync(std::vector<VaultReference> vaults, QString name,
                                                               QString value, std::optional<QString> contentType,
                                                               std::stop_token stop = {}) override;
    QCoro::Task<std::vector<SecretAddResult>> AddSecretAsync(std::vector<VaultReference> vaults, QString name,
                                                             QString value, std::optional<QString> contentType,
                                                             bool recoverDeleted, std::stop_token stop = {}) override;
    QCoro::Task<std::vector<SecretWriteResult>> CopySecretAsync(VaultReference source,
                                                                std::vector<VaultReference> targets, QString name,
                                                                std::stop_token stop = {}) override;
    QCoro::Task<std::vector<SecretSyncResult>> SyncSecretsAsync(VaultReference source,
                                                                std::vector<VaultReference> targets,
                                                                std::vector<QString> names,
                                                                std::stop_token stop = {}) override;
    QCoro::Task<SecretWriteResult> RollbackSecretAsync(VaultReference vault, QString name, QString version,
                                                       std::stop_token stop = {}) override;
    QCoro::Task<std::vector<SecretDeleteResult>> DeleteSecretAsync(std::vector<VaultReference> vaults, QString name,
                                                                   std::stop_token stop = {}) override;
    QCoro::Task<std::vector<DeletedSecretInfo>> GetDeletedSecretsAsync(QUrl vaultUri,
                                                                       std::stop_token stop = {}) override;
    QCoro::Task<std::vector<SecretRecoverResult>> RecoverSecretAsync(std::vector<VaultReference> vaults, QString name,
                                                                     std::stop_token stop = {}) override;

    static constexpr int NamesPerSync = 4;

    // A write right after a recovery may meet Key Vault still finishing it (409); it is tried
    // again this many times, this far apart. The delete and recover waits themselves are the
    // secrets client's (its poll interval and bound).
    struct WriteRetry
    {
        int conflictRetries = 3;
        std::chrono::milliseconds interval = std::chrono::seconds(2);
        Core::Async::DelayFunction delay; // the real wait when empty
    };
    void SetWriteRetry(WriteRetry retry);

    // The Resource Graph query of the vault list (lines joined by CR LF).
    static QString VaultsQuery();
    // The first line of a failure's message, trimmed: the text every per-vault failure carries.
    static QString FirstLine(const QString &text);
    // Kept by Key Vault for a certificate, or of a certificate content type.
    static bool IsCertificateSecret(const SecretProperties &properties);

    // What every operation works with; an operation copies it before its first suspension, so
    // the service object itself may go away while the operation runs.
    struct Frame
    {
        SecretClientFactory secretClients;
        std::shared_ptr<Core::IResourceGraphService> resourceGraph;
        Clock clock;
        VaultAuditAccess audit;
    };

    // Rules check, audit and history.
    QCoro::Task<RuleCheckReport> CheckRulesAsync(std::vector<VaultReference> vaults, VaultRules rules,
                                                 bool includeCertificates, std::stop_token stop = {}) override;
    QCoro::Task<SecretHistory> GetSecretHistoryAsync(VaultReference vault, QString name, bool letters, bool authors,
                                                     std::optional<QString> tenantId,
                                                     std::stop_token stop = {}) override;
    QCoro::Task<VaultChanges> GetVaultChangesAsync(VaultReference vault, int days, std::optional<QString> tenantId,
                                                   std::stop_token stop = {}) override;

    // How far a logged set of a secret may lie from a version's creation to name its author.
    static constexpr qint64 WhoWindowMs = 2 * 60 * 1000;
    // The author of a version created at `createdOn`: the `Who` of the logged set nearest in
    // time within the window (the first listed among equally near ones); none without a lookup,
    // a creation time or a set within the window.
    static std::optional<QString> FindWho(const std::optional<AuditLookup> &lookup,
                                          const std::optional<QDateTime> &createdOn);

private:
    std::shared_ptr<const WriteRetry> m_writeRetry = std::make_shared<const WriteRetry>();
    std::shared_ptr<const Frame> m_frame;

    // The logged sets of one secret, from the audit logs of the tenant's vault with the same host.
    static QCoro::Task<AuditLookup> LookupAuditAsync(std::shared_ptr<const Frame> frame, VaultReference vault,
                                                     QString name, std::optional<QString> tenantId,
                                                     std::stop_token stop);
};

} // namespace Tarnwick::Vault
