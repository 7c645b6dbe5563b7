#pragma once

#include "AuditRecords.h"

#include "Tarnwick.Core/Azure/AzureCloud.h"
#include "Tarnwick.Core/Azure/AzureRestClient.h"
#include "Tarnwick.Core/Text/Regex.h"
#include "Tarnwick.Vault/VaultRecords.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace Tarnwick::Vault {

// Reads who changed what in a vault from its audit logs: from the vault's diagnostic settings to
// the Log Analytics workspace they send to, from the workspace to its customer id, and from there
// to a query over the workspace's Key Vault audit tables. Where the logs cannot be reached the
// answer carries a note for the user instead of changes. Holds nothing between calls; a call
// copies what it needs before it first suspends, so the object may go while the call runs.
class VaultAuditService
{
public:
    // The public cloud's Log Analytics query endpoint.
    static constexpr const char *LogAnalytics = Core::AzureCloud::PublicLogAnalytics;
    static constexpr int MaxDays = 365;
    // How far back one secret's authors are looked for.
    static constexpr int SecretLookBackDays = 730;

    // The changes of a vault and, when there are none to give, why.
    using VaultChangeList = std::pair<std::vector<VaultChange>, std::optional<QString>>;

    // The endpoints are those of the cloud signed in to; tests hand their fakes' addresses.
    explicit VaultAuditService(
        std::shared_ptr<Core::AzureRestClient> rest,
        QString resourceManagerEndpoint = QString::fromLatin1(Core::AzureCloud::PublicResourceManager),
        QString logAnalyticsEndpoint = QString::fromLatin1(LogAnalytics));

    // Every successful secret operation of the vault (its resource id and name as Resource Graph
    // lists them) in the last 1 to 365 days, newest first, at most 1000. A refused Resource
    // Manager or Log Analytics request gives a note instead of changes.
    QCoro::Task<VaultChangeList> GetVaultChangesAsync(QString resourceId, QString vaultName, int days,
                                                      std::optional<QString> tenantId, std::stop_token stop = {});

    // Every logged set of one secret's value in the last 730 days, whatever its status, newest
    // first, at most 500; the events that name nobody are left out.
    QCoro::Task<AuditLookup> GetSecretChangesAsync(QString resourceId, QString vaultName, QString secretName,
                                                   std::optional<QString> tenantId, std::stop_token stop = {});

    // --- The vault service's side: it lists the tenant's vaults and hands the list over. ---

    // Fails with std::out_of_range "Days must be between 1 and 365." outside 1 to 365. The vault
    // service calls it before it lists the vaults, so a wrong number costs no request.
    static void CheckDays(int days);

    // The first listed vault whose address has the host of the given one (without regard to
    // case), when it has a resource id; none otherwise.
    static std::optional<VaultInfo> Locate(const std::vector<VaultInfo> &vaults, const QUrl &vaultUri);

    // VaultService::GetVaultChangesAsync once it has the tenant's vault list: the located vault's
    // changes under the given reference and days, or the note that it cannot be located.
    QCoro::Task<VaultChanges> GetVaultChangesAsync(VaultReference vault, std::vector<VaultInfo> vaults, int days,
                                                   std::optional<QString> tenantId, std::stop_token stop = {});

    // VaultService::LookupAuditAsync once it has the tenant's vault list.
    QCoro::Task<AuditLookup> LookupSecretChangesAsync(VaultReference vault, std::vector<VaultInfo> vaults,
                                                      QString secretName, std::optional<QString> tenantId,
                                                      std::stop_token stop = {});

    // --- Building blocks, open to tests. ---

    // The Kusto templates, lines joined by CR LF with none after the last. Placeholders:
    // "@@VAULT@@", "@@SECRET@@" and "@@DAYS@@", filled by plain replacement.
    static QString VaultChangesQuery();
    static QString SecretChangesQuery();

    // 1 to 127 ASCII letters, digits and dashes, and nothing after them (not even a line end),
    // so that a name put into a query can never change what the query does.
    static const Core::Text::Regex &SafeNamePattern();
    static bool IsSafeName(const QString &name);

    // A Resource Manager id that can be put into an address as it is: it begins with
    // "/subscriptions/" and holds no query, fragment, "." or ".." segment, escape, backslash,
    // blank or control character, so that an id taken from an answer cannot lead a request
    // elsewhere (Core::AzureCloud::IsSafeResourceId).
    static bool IsSafeResourceId(const QString &resourceId);
    // The 8-4-4-4-12 hexadecimal form, and nothing else.
    static bool IsGuid(const QString &text);

    // An ISO 8601 date and time as Log Analytics writes it; a time without an offset is UTC.
    // Answers in UTC; none when the text is no such time.
    static std::optional<QDateTime> ReadTime(const QString &text);

    // The query request's body: {"query": the text}.
    static QString ToQueryBody(const QString &query);

    static const QString &NotLocatedNote();

    struct Frame
    {
        std::shared_ptr<Core::AzureRestClient> rest;
        QString resourceManager;
        QString logAnalytics;
    };

private:
    std::shared_ptr<const Frame> m_frame;
};

} // namespace Tarnwick::Vault
