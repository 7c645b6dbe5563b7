#include "VaultAuditService.h"

#include "Tarnwick.Core/Azure/AzureCloud.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Text/JsonMembers.h"

#include <QRegularExpression>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace Tarnwick::Vault {

using Core::AzureRestException;
using FramePtr = std::shared_ptr<const VaultAuditService::Frame>;
using Row = std::vector<std::optional<QString>>;

namespace {

// The diagnostics table keeps each claim in a column named after the claim's full type, with
// every character that may not stand in a column name turned into "_" and a suffix for the
// value's type ("_s" text, "_g" GUID).
const char *const VaultChangesLines[] = {
    R"kql(let vaultName = "@@VAULT@@";)kql",
    R"kql(let operations = dynamic(["SecretSet", "SecretUpdate", "SecretDelete", "SecretRecover", "SecretPurge", "SecretRestore"]);)kql",
    R"kql(union isfuzzy=true)kql",
    R"kql(()kql",
    R"kql(    AzureDiagnostics)kql",
    R"kql(    | where ResourceProvider == "MICROSOFT.KEYVAULT" and OperationName in (operations) and Resource =~ vaultName)kql",
    R"kql(    | extend RequestUri = tostring(column_ifexists("requestUri_s", "")),)kql",
    R"kql(             Status = toint(column_ifexists("httpStatusCode_d", 200)),)kql",
    R"kql(             Who = coalesce()kql",
    R"kql(                 tostring(column_ifexists("identity_claim_http_schemas_xmlsoap_org_ws_2005_05_identity_claims_upn_s", "")),)kql",
    R"kql(                 tostring(column_ifexists("identity_claim_upn_s", "")),)kql",
    R"kql(                 tostring(column_ifexists("identity_claim_appid_g", "")),)kql",
    R"kql(                 tostring(column_ifexists("identity_claim_http_schemas_microsoft_com_identity_claims_objectidentifier_g", ""))))kql",
    R"kql(),)kql",
    R"kql(()kql",
    R"kql(    AZKVAuditLogs)kql",
    R"kql(    | where OperationName in (operations) and _ResourceId endswith strcat("/", vaultName))kql",
    R"kql(    | extend RequestUri = tostring(column_ifexists("RequestUri", "")),)kql",
    R"kql(             Status = toint(column_ifexists("HttpStatusCode", 200)),)kql",
    R"kql(             Who = coalesce()kql",
    R"kql(                 extract("upn\"\\s*:\\s*\"([^\"]+)", 1, tostring(column_ifexists("Identity", dynamic(null)))),)kql",
    R"kql(                 extract("appid\"\\s*:\\s*\"([^\"]+)", 1, tostring(column_ifexists("Identity", dynamic(null))))))kql",
    R"kql())kql",
    R"kql(| where TimeGenerated > ago(@@DAYS@@d) and Status between (200 .. 299))kql",
    R"kql(| extend SecretName = extract("(?i)/(deleted)?secrets/([0-9a-z-]+)", 2, RequestUri))kql",
    R"kql(| where isnotempty(SecretName))kql",
    R"kql(| project TimeGenerated, Who, OperationName, SecretName)kql",
    R"kql(| order by TimeGenerated desc)kql",
    R"kql(| take 1000)kql",
};

const char *const SecretChangesLines[] = {
    R"kql(let vaultName = "@@VAULT@@";)kql",
    R"kql(let secretPattern = "(?i)/secrets/@@SECRET@@([/?]|$)";)kql",
    R"kql(union isfuzzy=true)kql",
    R"kql(()kql",
    R"kql(    AzureDiagnostics)kql",
    R"kql(    | where ResourceProvider == "MICROSOFT.KEYVAULT" and OperationName == "SecretSet" and Resource =~ vaultName)kql",
    R"kql(    | extend RequestUri = tostring(column_ifexists("requestUri_s", "")),)kql",
    R"kql(             Who = coalesce()kql",
    R"kql(                 tostring(column_ifexists("identity_claim_http_schemas_xmlsoap_org_ws_2005_05_identity_claims_upn_s", "")),)kql",
    R"kql(                 tostring(column_ifexists("identity_claim_upn_s", "")),)kql",
    R"kql(                 tostring(column_ifexists("identity_claim_appid_g", "")),)kql",
    R"kql(                 tostring(column_ifexists("identity_claim_http_schemas_microsoft_com_identity_claims_objectidentifier_g", ""))))kql",
    R"kql(),)kql",
    R"kql(()kql",
    R"kql(    AZKVAuditLogs)kql",
    R"kql(    | where OperationName == "SecretSet" and _ResourceId endswith strcat("/", vaultName))kql",
    R"kql(    | extend RequestUri = tostring(column_ifexists("RequestUri", "")),)kql",
    R"kql(             Who = coalesce()kql",
    R"kql(                 extract("upn\"\\s*:\\s*\"([^\"]+)", 1, tostring(column_ifexists("Identity", dynamic(null)))),)kql",
    R"kql(                 extract("appid\"\\s*:\\s*\"([^\"]+)", 1, tostring(column_ifexists("Identity", dynamic(null))))))kql",
    R"kql())kql",
    R"kql(| where RequestUri matches regex secretPattern)kql",
    R"kql(| where TimeGenerated > ago(@@DAYS@@d))kql",
    R"kql(| project TimeGenerated, Who)kql",
    R"kql(| order by TimeGenerated desc)kql",
    R"kql(| take 500)kql",
};

template<std::size_t N>
QString Join(const char *const (&lines)[N])
{
    QStringList texts;
    for (const char *line : lines)
        texts.append(QString::fromUtf8(line));
    return texts.join(QStringLiteral("\r\n"));
}

const QString NoWorkspaceForChanges =
    QStringLiteral("This vault does not send audit logs to Log Analytics, so its changes cannot be listed.");
const QString NoWorkspaceForAuthors =
    QStringLiteral("This vault does not send audit logs to Log Analytics, so who made each change is not known.");
const QString Unreadable = QStringLiteral("The audit logs could not be read. ");
const QString Unknown = QStringLiteral("unknown");

const QString DiagnosticSettingsPath =
    QStringLiteral("/providers/Microsoft.Insights/diagnosticSettings?api-version=2021-05-01-preview");
const QString WorkspaceApiVersion = QStringLiteral("?api-version=2023-09-01");

[[noreturn]] void MissingMember(const char *answer, const char *member)
{
    throw Core::Error(QStringLiteral("The %1 answer has no \"%2\" member.")
                          .arg(QString::fromLatin1(answer), QString::fromLatin1(member)));
}

using Core::Text::Member;

const nlohmann::json &RequireMember(const nlohmann::json &object, const char *answer, const char *name)
{
    const nlohmann::json *member = Member(object, name);
    if (!member)
        MissingMember(answer, name);
    return *member;
}

void CheckResourceId(const QString &resourceId, const QString &failure)
{
    if (!VaultAuditService::IsSafeResourceId(resourceId))
        throw Core::Error(failure);
}

QCoro::Task<std::optional<QString>> FindWorkspaceIdAsync(FramePtr frame, QString resourceId,
                                                         std::optional<QString> tenantId, std::stop_token stop)
{
    const auto answer = co_await frame->rest->SendAsync(
        "GET", frame->resourceManager + resourceId + DiagnosticSettingsPath,
        Core::AzureCloud::ScopeOf(frame->resourceManager), std::nullopt, std::move(tenantId), stop);
    if (!answer)
        co_return std::nullopt;
    const nlohmann::json *settings = Member(*answer, "value");
    if (!settings)
        co_return std::nullopt;
    if (!settings->is_array())
        throw Core::Error(QStringLiteral("The diagnostic settings answer holds no list of settings."));
    // Settings that send only to a storage account or an event hub have no workspace.
    for (const auto &setting : *settings) {
        const nlohmann::json *properties = Member(setting, "properties");
        const std::optional<QString> workspace =
            properties ? Core::Text::MemberText(*properties, "workspaceId") : std::nullopt;
        if (workspace && !workspace->isEmpty())
            co_return *workspace;
    }
    co_return std::nullopt;
}

QCoro::Task<QString> GetWorkspaceCustomerIdAsync(FramePtr frame, QString workspaceId, std::optional<QString> tenantId,
                                                 std::stop_token stop)
{
    const auto answer = co_await frame->rest->SendAsync(
        "GET", frame->resourceManager + workspaceId + WorkspaceApiVersion,
        Core::AzureCloud::ScopeOf(frame->resourceManager), std::nullopt, std::move(tenantId), stop);
    const QString none = QStringLiteral("The Log Analytics workspace has no customer id.");
    if (!answer)
        throw Core::Error(none);
    const nlohmann::json &customerId =
        RequireMember(RequireMember(*answer, "workspace", "properties"), "workspace", "customerId");
    if (customerId.is_null())
        throw Core::Error(none);
    // The id becomes a path segment of the query address.
    const QString text = customerId.is_string() ? QString::fromStdString(customerId.get<std::string>()) : QString();
    if (!VaultAuditService::IsGuid(text))
        throw Core::Error(QStringLiteral("The Log Analytics workspace's customer id is not a valid GUID."));
    co_return text;
}

// None when no diagnostic setting sends the vault's logs to a workspace.
QCoro::Task<std::optional<QString>> FindCustomerIdAsync(FramePtr frame, QString resourceId,
                                                        std::optional<QString> tenantId, std::stop_token stop)
{
    const auto workspaceId = co_await FindWorkspaceIdAsync(frame, resourceId, tenantId, stop);
    if (!workspaceId)
        co_return std::nullopt;
    CheckResourceId(*workspaceId, QStringLiteral("The vault's diagnostic settings name a Log Analytics workspace "
                                                 "whose resource id is not valid."));
    co_return co_await GetWorkspaceCustomerIdAsync(frame, *workspaceId, std::move(tenantId), stop);
}

// Each row holds the wanted columns in the order asked for: the cell's text, or none where the
// cell is not text or the answer has no such column.
QCoro::Task<std::vector<Row>> QueryRowsAsync(FramePtr frame, QString customerId, QString query,
                                             std::vector<QString> wanted, std::optional<QString> tenantId,
                                             std::stop_token stop)
{
    const auto answer = co_await frame->rest->SendAsync(
        "POST", frame->logAnalytics + QStringLiteral("/v1/workspaces/") + customerId + QStringLiteral("/query"),
        Core::AzureCloud::ScopeOf(frame->logAnalytics), VaultAuditService::ToQueryBody(query), std::move(tenantId),
        stop);
    std::vector<Row> rows;
    if (!answer)
        co_return rows;
    const nlohmann::json &tables = RequireMember(*answer, "query", "tables");
    if (!tables.is_array() || tables.empty())
        throw Core::Error(QStringLiteral("The query answer holds no table."));
    const nlohmann::json &table = tables.front();
    const nlohmann::json &columns = RequireMember(table, "query", "columns");
    const nlohmann::json &cells = RequireMember(table, "query", "rows");

    std::vector<QString> names;
    if (columns.is_array()) {
        for (const auto &column : columns) {
            const nlohmann::json &name = RequireMember(column, "query", "name");
            names.push_back(name.is_string() ? QString::fromStdString(name.get<std::string>()) : QString());
        }
    }
    std::vector<std::optional<std::size_t>> positions;
    for (const auto &column : wanted) {
        std::optional<std::size_t> position;
        for (std::size_t i = 0; i < names.size() && !position; ++i) {
            if (names[i] == column) // exact: Kusto column names are case-sensitive
                position = i;
        }
        positions.push_back(position);
    }

    if (!cells.is_array())
        co_return rows;
    for (const auto &cellsOfRow : cells) {
        Row row;
        for (const auto &position : positions) {
            std::optional<QString> text;
            if (position && cellsOfRow.is_array() && *position < cellsOfRow.size()) {
                const auto &cell = cellsOfRow[*position];
                if (cell.is_string())
                    text = QString::fromStdString(cell.get<std::string>());
            }
            row.push_back(std::move(text));
        }
        rows.push_back(std::move(row));
    }
    co_return rows;
}

bool IsBlank(const std::optional<QString> &text)
{
    return !text || text->isEmpty();
}

QCoro::Task<std::vector<SecretChange>> QueryChangesAsync(FramePtr frame, QString customerId, QString vaultName,
                                                         QString secretName, std::optional<QString> tenantId,
                                                         std::stop_token stop)
{
    QString query = VaultAuditService::SecretChangesQuery();
    query.replace(QStringLiteral("@@VAULT@@"), vaultName);
    query.replace(QStringLiteral("@@SECRET@@"), secretName);
    query.replace(QStringLiteral("@@DAYS@@"), QString::number(VaultAuditService::SecretLookBackDays));
    // Built outside the co_await: g++ 12 miscompiles an initializer list inside one.
    std::vector<QString> wanted;
    wanted.push_back(QStringLiteral("TimeGenerated"));
    wanted.push_back(QStringLiteral("Who"));
    const auto rows = co_await QueryRowsAsync(frame, std::move(customerId), std::move(query), std::move(wanted),
                                              std::move(tenantId), stop);
    std::vector<SecretChange> changes;
    for (const auto &row : rows) {
        // An event that names nobody cannot tell who made a version.
        if (IsBlank(row[1]) || !row[0])
            continue;
        const auto at = VaultAuditService::ReadTime(*row[0]);
        if (!at)
            continue;
        changes.push_back(SecretChange{*at, *row[1]});
    }
    co_return changes;
}

} // namespace

VaultAuditService::VaultAuditService(std::shared_ptr<Core::AzureRestClient> rest, QString resourceManagerEndpoint,
                                     QString logAnalyticsEndpoint)
{
    if (!rest)
        throw std::invalid_argument("The audit service needs a REST client.");
    m_frame = std::make_shared<const Frame>(Frame{std::move(rest), Core::AzureCloud::Trimmed(resourceManagerEndpoint),
                                                  Core::AzureCloud::Trimmed(logAnalyticsEndpoint)});
}

QString VaultAuditService::VaultChangesQuery()
{
    return Join(VaultChangesLines);
}

QString VaultAuditService::SecretChangesQuery()
{
    return Join(SecretChangesLines);
}

const Core::Text::Regex &VaultAuditService::SafeNamePattern()
{
    // "\z", not "$": "$" also matches before a final line end, which would let one into a query.
    static const Core::Text::Regex pattern =
        *Core::Text::Regex::Compile(QStringLiteral("^[0-9A-Za-z-]{1,127}\\z")).regex;
    return pattern;
}

bool VaultAuditService::IsSafeName(const QString &name)
{
    return SafeNamePattern().Match(name).IsMatched();
}

bool VaultAuditService::IsSafeResourceId(const QString &resourceId)
{
    return Core::AzureCloud::IsSafeResourceId(resourceId);
}

bool VaultAuditService::IsGuid(const QString &text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

std::optional<QDateTime> VaultAuditService::ReadTime(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[Tt ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:\.([0-9]{1,7}))?)?)?)"
        R"(\s*(?:([Zz])|([+-])([0-9]{2}):?([0-9]{2}))?\s*$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    auto number = [&](int group) { return match.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    int milliseconds = 0;
    if (const QString fraction = match.captured(7); !fraction.isEmpty())
        milliseconds = (fraction + QStringLiteral("00")).left(3).toInt();
    const QTime time(number(4), number(5), number(6), milliseconds);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    QDateTime at(date, time, Qt::UTC);
    if (!match.captured(9).isEmpty()) {
        const int hours = number(10);
        const int minutes = number(11);
        if (hours > 14 || minutes > 59)
            return std::nullopt;
        const int offset = (hours * 60 + minutes) * 60;
        // The wall time less its offset is the UTC time.
        at = at.addSecs(match.captured(9) == QStringLiteral("+") ? -offset : offset);
    }
    return at;
}

QString VaultAuditService::ToQueryBody(const QString &query)
{
    return QString::fromStdString(nlohmann::json{{"query", query.toStdString()}}.dump());
}

const QString &VaultAuditService::NotLocatedNote()
{
    static const QString note =
        QStringLiteral("The vault was not found in Azure Resource Graph, so its audit logs cannot be located.");
    return note;
}

void VaultAuditService::CheckDays(int days)
{
    if (days < 1 || days > MaxDays)
        throw std::out_of_range("Days must be between 1 and 365.");
}

std::optional<VaultInfo> VaultAuditService::Locate(const std::vector<VaultInfo> &vaults, const QUrl &vaultUri)
{
    const QString host = vaultUri.host();
    if (host.isEmpty())
        return std::nullopt;
    for (const auto &vault : vaults) {
        if (vault.VaultUri.host().compare(host, Qt::CaseInsensitive) == 0) {
            if (vault.ResourceId.isEmpty())
                return std::nullopt;
            return vault;
        }
    }
    return std::nullopt;
}

QCoro::Task<VaultAuditService::VaultChangeList> VaultAuditService::GetVaultChangesAsync(QString resourceId,
                                                                                        QString vaultName, int days,
                                                                                        std::optional<QString> tenantId,
                                                                                        std::stop_token stop)
{
    const FramePtr frame = m_frame;
    if (!IsSafeName(vaultName))
        throw std::invalid_argument("Vault names may only use letters, digits and dashes.");
    CheckDays(days);
    CheckResourceId(resourceId, QStringLiteral("The vault's resource id is not a valid Azure resource id."));

    std::vector<Row> rows;
    std::optional<QString> note;
    try {
        const auto customerId = co_await FindCustomerIdAsync(frame, resourceId, tenantId, stop);
        if (!customerId) {
            note = NoWorkspaceForChanges;
        } else {
            QString query = VaultChangesQuery();
            query.replace(QStringLiteral("@@VAULT@@"), vaultName);
            query.replace(QStringLiteral("@@DAYS@@"), QString::number(days));
            std::vector<QString> wanted;
            for (const char *column : {"TimeGenerated", "Who", "OperationName", "SecretName"})
                wanted.push_back(QString::fromLatin1(column));
            rows = co_await QueryRowsAsync(frame, *customerId, std::move(query), std::move(wanted), std::move(tenantId),
                                           stop);
        }
    } catch (const AzureRestException &failure) {
        note = Unreadable + failure.Message();
    }
    if (note)
        co_return VaultChangeList{{}, note};

    std::vector<VaultChange> changes;
    for (const auto &row : rows) {
        if (IsBlank(row[2]) || IsBlank(row[3]) || !row[0])
            continue;
        const auto at = ReadTime(*row[0]);
        if (!at)
            continue;
        changes.push_back(VaultChange{*at, IsBlank(row[1]) ? Unknown : *row[1], *row[2], *row[3]});
    }
    co_return VaultChangeList{std::move(changes), std::nullopt};
}

QCoro::Task<AuditLookup> VaultAuditService::GetSecretChangesAsync(QString resourceId, QString vaultName,
                                                                  QString secretName, std::optional<QString> tenantId,
                                                                  std::stop_token stop)
{
    const FramePtr frame = m_frame;
    if (!IsSafeName(vaultName) || !IsSafeName(secretName))
        throw std::invalid_argument("Vault and secret names may only use letters, digits and dashes.");
    CheckResourceId(resourceId, QStringLiteral("The vault's resource id is not a valid Azure resource id."));

    std::optional<QString> note;
    try {
        const auto customerId = co_await FindCustomerIdAsync(frame, resourceId, tenantId, stop);
        if (!customerId)
            co_return AuditLookup{{}, NoWorkspaceForAuthors};
        auto changes = co_await QueryChangesAsync(frame, *customerId, std::move(vaultName), std::move(secretName),
                                                  std::move(tenantId), stop);
        co_return AuditLookup{std::move(changes), std::nullopt};
    } catch (const AzureRestException &failure) {
        note = Unreadable + failure.Message();
    }
    co_return AuditLookup{{}, note};
}

QCoro::Task<VaultChanges> VaultAuditService::GetVaultChangesAsync(VaultReference vault, std::vector<VaultInfo> vaults,
                                                                  int days, std::optional<QString> tenantId,
                                                                  std::stop_token stop)
{
    CheckDays(days);
    const auto located = Locate(vaults, vault.VaultUri);
    if (!located)
        co_return VaultChanges{std::move(vault), days, {}, NotLocatedNote()};
    // Copied before the call: the service object may go while it runs.
    VaultAuditService self = *this;
    auto [changes, note] =
        co_await self.GetVaultChangesAsync(located->ResourceId, located->Name, days, std::move(tenantId), stop);
    co_return VaultChanges{std::move(vault), days, std::move(changes), std::move(note)};
}

QCoro::Task<AuditLookup> VaultAuditService::LookupSecretChangesAsync(VaultReference vault,
                                                                     std::vector<VaultInfo> vaults, QString secretName,
                                                                     std::optional<QString> tenantId,
                                                                     std::stop_token stop)
{
    const auto located = Locate(vaults, vault.VaultUri);
    if (!located)
        co_return AuditLookup{{}, NotLocatedNote()};
    VaultAuditService self = *this;
    co_return co_await self.GetSecretChangesAsync(located->ResourceId, located->Name, std::move(secretName),
                                                  std::move(tenantId), stop);
}

} // namespace Tarnwick::Vault
