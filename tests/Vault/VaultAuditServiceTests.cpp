#include "fakes/FakeAzureResourceManager.h"
#include "fakes/FakeLogAnalytics.h"
#include "fakes/TestCa.h"
#include "support/StubCredential.h"
#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Azure/AzureRestClient.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Http/HttpClient.h"
#include "Tarnwick.Vault/Audit/VaultAuditService.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

// Readable failure messages.
namespace Tarnwick::Vault {
void PrintTo(const VaultChange &value, std::ostream *out)
{
    *out << value.ToString().toStdString();
}
void PrintTo(const AuditLookup &value, std::ostream *out)
{
    *out << value.ToString().toStdString();
}
void PrintTo(const VaultChanges &value, std::ostream *out)
{
    *out << value.ToString().toStdString();
}
} // namespace Tarnwick::Vault

using namespace Tarnwick::Core;
using namespace Tarnwick::Vault;
using Tarnwick::Testing::Await;
using Tarnwick::Testing::FakeAzureResourceManager;
using Tarnwick::Testing::FakeLogAnalytics;
using Tarnwick::Testing::FakeResponse;
using Tarnwick::Testing::StubCredential;
using Tarnwick::Testing::TestCa;

namespace {

const std::string VaultId = "/subscriptions/s1/resourceGroups/rg/providers/Microsoft.KeyVault/vaults/kv-prod";
const std::string WorkspaceId =
    "/subscriptions/s1/resourceGroups/logs/providers/Microsoft.OperationalInsights/workspaces/central";
const std::string CustomerId = "6f1c2a9e-3b4d-4e5f-8a7b-9c0d1e2f3a4b";
const QString Tenant = QStringLiteral("tenant-1");

const std::vector<std::string> ChangeColumns = {"TimeGenerated", "Who", "OperationName", "SecretName"};
const std::vector<std::string> AuthorColumns = {"TimeGenerated", "Who"};

// Written out here as a reader would copy them from a workspace, then given the CR LF line ends
// that the service sends.
QString Crlf(const char *text)
{
    return QString::fromUtf8(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

const QString ExpectedVaultQuery = Crlf(R"kql(let vaultName = "kv-prod";
let operations = dynamic(["SecretSet", "SecretUpdate", "SecretDelete", "SecretRecover", "SecretPurge", "SecretRestore"]);
union isfuzzy=true
(
    AzureDiagnostics
    | where ResourceProvider == "MICROSOFT.KEYVAULT" and OperationName in (operations) and Resource =~ vaultName
    | extend RequestUri = tostring(column_ifexists("requestUri_s", "")),
             Status = toint(column_ifexists("httpStatusCode_d", 200)),
             Who = coalesce(
                 tostring(column_ifexists("identity_claim_http_schemas_xmlsoap_org_ws_2005_05_identity_claims_upn_s", "")),
                 tostring(column_ifexists("identity_claim_upn_s", "")),
                 tostring(column_ifexists("identity_claim_appid_g", "")),
                 tostring(column_ifexists("identity_claim_http_schemas_microsoft_com_identity_claims_objectidentifier_g", "")))
),
(
    AZKVAuditLogs
    | where OperationName in (operations) and _ResourceId endswith strcat("/", vaultName)
    | extend RequestUri = tostring(column_ifexists("RequestUri", "")),
             Status = toint(column_ifexists("HttpStatusCode", 200)),
             Who = coalesce(
                 extract("upn\"\\s*:\\s*\"([^\"]+)", 1, tostring(column_ifexists("Identity", dynamic(null)))),
                 extract("appid\"\\s*:\\s*\"([^\"]+)", 1, tostring(column_ifexists("Identity", dynamic(null)))))
)
| where TimeGenerated > ago(7d) and Status between (200 .. 299)
| extend SecretName = extract("(?i)/(deleted)?secrets/([0-9a-z-]+)", 2, RequestUri)
| where isnotempty(SecretName)
| project TimeGenerated, Who, OperationName, SecretName
| order by TimeGenerated desc
| take 1000)kql");

const QString ExpectedSecretQuery = Crlf(R"kql(let vaultName = "kv-prod";
let secretPattern = "(?i)/secrets/db-password([/?]|$)";
union isfuzzy=true
(
    AzureDiagnostics
    | where ResourceProvider == "MICROSOFT.KEYVAULT" and OperationName == "SecretSet" and Resource =~ vaultName
    | extend RequestUri = tostring(column_ifexists("requestUri_s", "")),
             Who = coalesce(
                 tostring(column_ifexists("identity_claim_http_schemas_xmlsoap_org_ws_2005_05_identity_claims_upn_s", "")),
                 tostring(column_ifexists("identity_claim_upn_s", "")),
                 tostring(column_ifexists("identity_claim_appid_g", "")),
                 tostring(column_ifexists("identity_claim_http_schemas_microsoft_com_identity_claims_objectidentifier_g", "")))
),
(
    AZKVAuditLogs
    | where OperationName == "SecretSet" and _ResourceId endswith strcat("/", vaultName)
    | extend RequestUri = tostring(column_ifexists("RequestUri", "")),
             Who = coalesce(
                 extract("upn\"\\s*:\\s*\"([^\"]+)", 1, tostring(column_ifexists("Identity", dynamic(null)))),
                 extract("appid\"\\s*:\\s*\"([^\"]+)", 1, tostring(column_ifexists("Identity", dynamic(null)))))
)
| where RequestUri matches regex secretPattern
| where TimeGenerated > ago(730d)
| project TimeGenerated, Who
| order by TimeGenerated desc
| take 500)kql");

QDateTime Utc(int year, int month, int day, int hour, int minute, int second = 0, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

QString Q(const std::string &text)
{
    return QString::fromStdString(text);
}

struct VaultAuditServiceTest : ::testing::Test
{
    FakeAzureResourceManager arm;
    FakeLogAnalytics logs;
    std::shared_ptr<StubCredential> credential = std::make_shared<StubCredential>();
    std::shared_ptr<AzureRestClient> rest = std::make_shared<AzureRestClient>(
        credential,
        std::make_shared<Http::HttpClient>(Http::HttpClientOptions{std::chrono::seconds(20), TestCa::TrustedRoots()}));
    VaultAuditService service{rest, arm.BaseUrl(), logs.BaseUrl()};

    // A vault that sends to a workspace through its second setting, the first going to storage.
    void SendToWorkspace()
    {
        arm.SetDiagnosticSettings(
            VaultId,
            nlohmann::json::array({FakeAzureResourceManager::StorageSetting(
                                       "archive", "/subscriptions/s1/resourceGroups/rg/providers/Microsoft.Storage/"
                                                  "storageAccounts/archive"),
                                   FakeAzureResourceManager::WorkspaceSetting("to-logs", WorkspaceId)}));
        arm.AddWorkspace(WorkspaceId, CustomerId);
    }

    VaultAuditService::VaultChangeList Changes(int days = 7, std::string resourceId = VaultId,
                                               QString name = QStringLiteral("kv-prod"))
    {
        return Await(service.GetVaultChangesAsync(Q(resourceId), std::move(name), days, Tenant));
    }

    AuditLookup Authors(QString secret = QStringLiteral("db-password"), std::string resourceId = VaultId,
                        QString name = QStringLiteral("kv-prod"))
    {
        return Await(service.GetSecretChangesAsync(Q(resourceId), std::move(name), std::move(secret), Tenant));
    }

    size_t RequestCount() const { return arm.RequestCount() + logs.RequestCount(); }
};

TEST_F(VaultAuditServiceTest, VaultChangesFollowSettingsToWorkspaceAndSendTheFilledQuery)
{
    SendToWorkspace();
    logs.SetTable(
        CustomerId, ChangeColumns,
        nlohmann::json::array({{"2024-05-03T09:15:00.1234567Z", "ana@contoso.com", "SecretSet", "db-password"},
                               {"2024-05-02T08:00:00Z", "", "SecretDelete", "old-key"},
                               {"2024-05-01T07:00:00Z", nullptr, "SecretRecover", "old-key"}}));

    const auto [changes, note] = Changes();

    EXPECT_EQ(note, std::nullopt);
    const std::vector<VaultChange> expected = {
        {Utc(2024, 5, 3, 9, 15, 0, 123), "ana@contoso.com", "SecretSet", "db-password"},
        {Utc(2024, 5, 2, 8, 0), "unknown", "SecretDelete", "old-key"},
        {Utc(2024, 5, 1, 7, 0), "unknown", "SecretRecover", "old-key"},
    };
    EXPECT_EQ(changes, expected);

    // Settings, workspace, query: one after another, each to its own address and audience.
    const auto armRequests = arm.Requests();
    ASSERT_EQ(armRequests.size(), 2u);
    EXPECT_EQ(armRequests[0].method, "GET");
    EXPECT_EQ(armRequests[0].path, FakeAzureResourceManager::DiagnosticSettingsPath(VaultId));
    EXPECT_EQ(armRequests[0].query, "api-version=2021-05-01-preview");
    EXPECT_EQ(armRequests[1].method, "GET");
    EXPECT_EQ(armRequests[1].path, WorkspaceId);
    EXPECT_EQ(armRequests[1].query, "api-version=2023-09-01");
    const auto queryRequests = logs.Requests();
    ASSERT_EQ(queryRequests.size(), 1u);
    EXPECT_EQ(queryRequests[0].method, "POST");
    EXPECT_EQ(queryRequests[0].path, FakeLogAnalytics::QueryPath(CustomerId));
    EXPECT_EQ(queryRequests[0].query, "");
    const auto body = nlohmann::json::parse(queryRequests[0].body);
    EXPECT_EQ(body, (nlohmann::json{{"query", ExpectedVaultQuery.toStdString()}}));
    EXPECT_TRUE(queryRequests[0].Header("Content-Type").value_or("").starts_with("application/json"));

    ASSERT_EQ(logs.Queries().size(), 1u);
    EXPECT_EQ(Q(logs.Queries()[0].text), ExpectedVaultQuery);

    ASSERT_EQ(credential->requests.size(), 3u);
    const TokenRequestContext manager{QStringList{arm.BaseUrl() + "/.default"}, Tenant};
    EXPECT_EQ(credential->requests[0], manager);
    EXPECT_EQ(credential->requests[1], manager);
    EXPECT_EQ(credential->requests[2], (TokenRequestContext{QStringList{logs.BaseUrl() + "/.default"}, Tenant}));
}

TEST_F(VaultAuditServiceTest, SecretChangesSendTheFilledQueryAndKeepOnlyNamedReadableEvents)
{
    SendToWorkspace();
    logs.SetTable(CustomerId, AuthorColumns,
                  nlohmann::json::array({{"2024-05-03T09:15:00Z", "ana@contoso.com"},
                                         {"2024-05-03T09:00:00Z", ""},
                                         {"2024-05-02T10:00:00", "11111111-2222-3333-4444-555555555555"},
                                         {"not a time", "bo@contoso.com"},
                                         {nullptr, "bo@contoso.com"},
                                         {"2024-05-01T12:30:00+02:00", "bo@contoso.com"}}));

    const auto lookup = Authors();

    const AuditLookup expected{{{Utc(2024, 5, 3, 9, 15), "ana@contoso.com"},
                                {Utc(2024, 5, 2, 10, 0), "11111111-2222-3333-4444-555555555555"},
                                {Utc(2024, 5, 1, 10, 30), "bo@contoso.com"}},
                               std::nullopt};
    EXPECT_EQ(lookup, expected) << lookup.ToString().toStdString();
    ASSERT_EQ(logs.Queries().size(), 1u);
    EXPECT_EQ(logs.Queries()[0].workspace, CustomerId);
    EXPECT_EQ(Q(logs.Queries()[0].text), ExpectedSecretQuery);
}

TEST_F(VaultAuditServiceTest, LogsOutOfReachGiveNotesInsteadOfChanges)
{
    const std::string unreadable = "The audit logs could not be read. Azure request failed (403): ";
    struct Case
    {
        const char *name;
        std::function<void(FakeAzureResourceManager &, FakeLogAnalytics &)> arrange;
        std::string changesNote;
        std::string authorsNote;
    };
    const std::string noChanges =
        "This vault does not send audit logs to Log Analytics, so its changes cannot be listed.";
    const std::string noAuthors =
        "This vault does not send audit logs to Log Analytics, so who made each change is not known.";
    const std::string refused = unreadable + "AuthorizationFailed: The client does not have authorization.";
    const FakeResponse forbidden(
        403, FakeAzureResourceManager::ErrorBody("AuthorizationFailed", "The client does not have authorization."));
    const std::vector<Case> cases = {
        {"storage only",
         [](auto &arm, auto &) {
             arm.SetDiagnosticSettings(VaultId, nlohmann::json::array({FakeAzureResourceManager::StorageSetting(
                                                    "archive", "/subscriptions/s1/x/storageAccounts/a")}));
         },
         noChanges, noAuthors},
        {"no settings", [](auto &arm, auto &) { arm.SetDiagnosticSettings(VaultId, nlohmann::json::array()); },
         noChanges, noAuthors},
        {"settings with an empty or absent workspace",
         [](auto &arm, auto &) {
             arm.SetDiagnosticSettings(VaultId, nlohmann::json::array({{{"name", "bare"}},
                                                                       {{"properties", {{"workspaceId", ""}}}},
                                                                       {{"properties", {{"workspaceId", nullptr}}}}}));
         },
         noChanges, noAuthors},
        {"settings answer without a list",
         [](auto &arm, auto &) {
             for (int i = 0; i < 2; ++i)
                 arm.Script("GET", FakeAzureResourceManager::DiagnosticSettingsPath(VaultId), FakeResponse(200, "{}"));
         },
         noChanges, noAuthors},
        {"settings refused",
         [forbidden](auto &arm, auto &) {
             for (int i = 0; i < 2; ++i)
                 arm.Script("GET", FakeAzureResourceManager::DiagnosticSettingsPath(VaultId), forbidden);
         },
         refused, refused},
        {"workspace refused",
         [this, forbidden](auto &arm, auto &) {
             SendToWorkspace();
             for (int i = 0; i < 2; ++i)
                 arm.Script("GET", WorkspaceId, forbidden);
         },
         refused, refused},
        {"query refused",
         [this](auto &, auto &logs) {
             SendToWorkspace();
             const FakeResponse denied(
                 403, FakeLogAnalytics::ErrorBody("InsufficientAccessError", "The user doesn't have access."));
             for (int i = 0; i < 2; ++i)
                 logs.Script("POST", FakeLogAnalytics::QueryPath(CustomerId), denied);
         },
         unreadable + "InsufficientAccessError: The user doesn't have access.",
         unreadable + "InsufficientAccessError: The user doesn't have access."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        arm.ClearScripts();
        logs.ClearScripts();
        arm.SetDiagnosticSettings(VaultId, nlohmann::json::array());
        c.arrange(arm, logs);

        const auto [changes, note] = Changes();
        EXPECT_TRUE(changes.empty());
        EXPECT_EQ(note, Q(c.changesNote));

        const auto lookup = Authors();
        EXPECT_TRUE(lookup.Changes.empty());
        EXPECT_EQ(lookup.Note, Q(c.authorsNote));
    }
}

TEST_F(VaultAuditServiceTest, FailuresOtherThanARefusedRequestPassOn)
{
    SendToWorkspace();
    // A connection dropped mid-answer, and a success answer that is not JSON: neither is a note.
    logs.Script("POST", FakeLogAnalytics::QueryPath(CustomerId), FakeResponse::Cut());
    EXPECT_ANY_THROW(Changes());
    logs.Script("POST", FakeLogAnalytics::QueryPath(CustomerId), FakeResponse::Cut());
    EXPECT_ANY_THROW(Authors());
    arm.Script("GET", FakeAzureResourceManager::DiagnosticSettingsPath(VaultId), FakeResponse(200, "<html>"));
    EXPECT_THROW(Changes(), nlohmann::json::exception);
}

TEST_F(VaultAuditServiceTest, WorkspaceWithoutUsableCustomerIdFails)
{
    arm.SetDiagnosticSettings(VaultId,
                              nlohmann::json::array({FakeAzureResourceManager::WorkspaceSetting("l", WorkspaceId)}));
    struct Case
    {
        const char *name;
        FakeResponse answer;
        std::string message;
    };
    const std::string none = "The Log Analytics workspace has no customer id.";
    const std::string invalid = "The Log Analytics workspace's customer id is not a valid GUID.";
    const std::vector<Case> cases = {
        {"null", FakeResponse::Json(200, {{"properties", {{"customerId", nullptr}}}}), none},
        {"blank answer", FakeResponse(200, ""), none},
        {"no properties", FakeResponse::Json(200, {{"id", WorkspaceId}}),
         "The workspace answer has no \"properties\" member."},
        {"no customer id", FakeResponse::Json(200, {{"properties", {{"retentionInDays", 30}}}}),
         "The workspace answer has no \"customerId\" member."},
        {"a path", FakeResponse::Json(200, {{"properties", {{"customerId", "../../../x"}}}}), invalid},
        {"a GUID with more", FakeResponse::Json(200, {{"properties", {{"customerId", CustomerId + "/query?x=1"}}}}),
         invalid},
        {"empty", FakeResponse::Json(200, {{"properties", {{"customerId", ""}}}}), invalid},
        {"a number", FakeResponse::Json(200, {{"properties", {{"customerId", 7}}}}), invalid},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        arm.Script("GET", WorkspaceId, c.answer);
        try {
            Changes();
            ADD_FAILURE() << "no failure";
        } catch (const Error &failure) {
            EXPECT_EQ(failure.Message(), Q(c.message));
        }
    }
    arm.AddWorkspace(WorkspaceId, std::nullopt);
    EXPECT_THROW(Authors(), Error);
    EXPECT_EQ(logs.RequestCount(), 0u);
}

TEST_F(VaultAuditServiceTest, ResourceIdsThatCouldLeadElsewhereAreRefused)
{
    const std::vector<std::string> unsafe = {
        "",
        "subscriptions/s1/x",
        "https://evil.example/subscriptions/s1/x",
        "//evil.example/subscriptions/s1",
        "/subscriptions/",
        "/subscriptions/s1/../../v1/workspaces/x",
        "/subscriptions/s1/x?api-version=1&",
        "/subscriptions/s1/x#",
        "/subscriptions/s1/%2e%2e/x",
        "/subscriptions/s1/x\\..\\y",
        "/subscriptions/s1/x y",
        "/subscriptions/s1/x\ny",
        "/subscriptions/s1/./x",
        "/subscriptions/s1/x/..",
        "/subscriptions/..",
    };
    for (const auto &id : unsafe) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(VaultAuditService::IsSafeResourceId(Q(id)));
    }
    EXPECT_TRUE(VaultAuditService::IsSafeResourceId(Q(VaultId)));
    EXPECT_TRUE(VaultAuditService::IsSafeResourceId(Q("/SUBSCRIPTIONS/S1/RESOURCEGROUPS/Grüne-(eu).1/x")));
    // Dots within a name are no segment of their own.
    for (const char *id : {"/subscriptions/s1/resourceGroups/rg..1/x", "/subscriptions/s1/resourceGroups/..rg/x",
                           "/subscriptions/s1/resourceGroups/rg../x", "/subscriptions/s1/.x/..."}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(VaultAuditService::IsSafeResourceId(Q(id)));
    }

    // From the caller: refused before any request.
    EXPECT_THROW(Changes(7, "/subscriptions/s1/../x"), Error);
    EXPECT_THROW(Authors(QStringLiteral("db-password"), "https://evil.example/subscriptions/s1"), Error);
    EXPECT_EQ(RequestCount(), 0u);

    // From the diagnostic settings: refused before the workspace is asked.
    for (const auto &id : unsafe) {
        SCOPED_TRACE(id);
        arm.SetDiagnosticSettings(VaultId,
                                  nlohmann::json::array({FakeAzureResourceManager::WorkspaceSetting("l", id)}));
        arm.ClearRequests();
        if (id.empty()) {
            EXPECT_EQ(Changes().second, // an empty one names no workspace
                      "This vault does not send audit logs to Log Analytics, so its changes cannot be listed.");
            continue;
        }
        try {
            Changes();
            ADD_FAILURE() << "no failure";
        } catch (const Error &failure) {
            EXPECT_EQ(failure.Message(), "The vault's diagnostic settings name a Log Analytics workspace whose "
                                         "resource id is not valid.");
        }
        EXPECT_EQ(arm.RequestCount(), 1u);
    }
    EXPECT_EQ(logs.RequestCount(), 0u);
}

TEST_F(VaultAuditServiceTest, UnsafeNamesAndDaysAreRefusedBeforeAnyRequest)
{
    SendToWorkspace();
    const std::vector<QString> unsafe = {
        "",         "has space",       "quote\"",
        "dot.name", "trailing-line\n", "semi;colon",
        "ünïcode",  "@@DAYS@@",        QString(128, QLatin1Char('a')),
    };
    for (const auto &name : unsafe) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(VaultAuditService::IsSafeName(name));
        try {
            Changes(7, VaultId, name);
            ADD_FAILURE() << "no failure";
        } catch (const std::invalid_argument &failure) {
            EXPECT_STREQ(failure.what(), "Vault names may only use letters, digits and dashes.");
        }
        const QString ok = QStringLiteral("ok");
        for (const auto &[vault, secret] : {std::pair{name, ok}, std::pair{ok, name}}) {
            try {
                Authors(secret, VaultId, vault);
                ADD_FAILURE() << "no failure";
            } catch (const std::invalid_argument &failure) {
                EXPECT_STREQ(failure.what(), "Vault and secret names may only use letters, digits and dashes.");
            }
        }
    }
    EXPECT_TRUE(VaultAuditService::IsSafeName(QString(127, QLatin1Char('a'))));
    EXPECT_TRUE(VaultAuditService::IsSafeName(QStringLiteral("Kv-01-prod")));

    for (int days : {0, 366, -1}) {
        SCOPED_TRACE(days);
        try {
            Changes(days);
            ADD_FAILURE() << "no failure";
        } catch (const std::out_of_range &failure) {
            EXPECT_STREQ(failure.what(), "Days must be between 1 and 365.");
        }
    }
    EXPECT_EQ(RequestCount(), 0u);
    EXPECT_TRUE(credential->requests.empty());

    logs.SetTable(CustomerId, ChangeColumns, nlohmann::json::array());
    for (int days : {1, 365}) {
        SCOPED_TRACE(days);
        EXPECT_EQ(Changes(days).second, std::nullopt);
        EXPECT_TRUE(Q(logs.Queries().back().text).contains(QStringLiteral("ago(%1d)").arg(days)));
    }
}

TEST_F(VaultAuditServiceTest, RowsAreReadByColumnNameWhateverTheirPosition)
{
    SendToWorkspace();
    // Columns in another order, an extra one, and "who" in the wrong case (not the column).
    logs.SetTable(CustomerId, {"SecretName", "Extra", "OperationName", "TimeGenerated", "who"},
                  nlohmann::json::array({{"db-password", "x", "SecretSet", "2024-05-03T09:15:00Z", "ana@contoso.com"},
                                         {"", "x", "SecretSet", "2024-05-03T09:14:00Z", "ana@contoso.com"},
                                         {"db-password", "x", "", "2024-05-03T09:13:00Z", "ana@contoso.com"},
                                         {"db-password", "x", 7, "2024-05-03T09:12:00Z", "ana@contoso.com"},
                                         {"db-password", "x", "SecretUpdate", "yesterday", "ana@contoso.com"},
                                         {"db-password"},
                                         "not a row",
                                         {"api-key", "x", "SecretPurge", "2024-05-01T00:00:00", "ana@contoso.com"}}));

    const auto [changes, note] = Changes();
    EXPECT_EQ(note, std::nullopt);
    const std::vector<VaultChange> expected = {
        {Utc(2024, 5, 3, 9, 15), "unknown", "SecretSet", "db-password"},
        {Utc(2024, 5, 1, 0, 0), "unknown", "SecretPurge", "api-key"},
    };
    EXPECT_EQ(changes, expected);

    // Without a Who column no event names an author.
    EXPECT_EQ(Authors(), AuditLookup{});
}

TEST_F(VaultAuditServiceTest, QueryAnswersOfTheWrongShapeFailAndABlankOneHasNoRows)
{
    SendToWorkspace();
    const auto path = FakeLogAnalytics::QueryPath(CustomerId);
    struct Case
    {
        const char *name;
        std::string body;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no tables", R"({"error":null})", "The query answer has no \"tables\" member."},
        {"no table", R"({"tables":[]})", "The query answer holds no table."},
        {"no columns", R"({"tables":[{"rows":[]}]})", "The query answer has no \"columns\" member."},
        {"no rows", R"({"tables":[{"columns":[]}]})", "The query answer has no \"rows\" member."},
        {"a column without a name", R"({"tables":[{"columns":[{"type":"string"}],"rows":[]}]})",
         "The query answer has no \"name\" member."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        logs.Script("POST", path, FakeResponse(200, c.body));
        try {
            Changes();
            ADD_FAILURE() << "no failure";
        } catch (const Error &failure) {
            EXPECT_EQ(failure.Message(), Q(c.message));
        }
    }
    logs.Script("POST", path, FakeResponse(204, ""));
    EXPECT_EQ(Changes(), (VaultAuditService::VaultChangeList{}));
    logs.Script("POST", path, FakeResponse(200, " "));
    EXPECT_EQ(Authors(), AuditLookup{});
}

TEST(VaultAuditTimes, IsoTimesAreReadAndThoseWithoutOffsetAreUtc)
{
    struct Case
    {
        const char *text;
        std::optional<QDateTime> at;
    };
    const std::vector<Case> cases = {
        {"2024-05-03T09:15:00Z", Utc(2024, 5, 3, 9, 15)},
        {"2024-05-03T09:15:00.1234567Z", Utc(2024, 5, 3, 9, 15, 0, 123)},
        {"2024-05-03T09:15:00.5Z", Utc(2024, 5, 3, 9, 15, 0, 500)},
        {"2024-05-03T09:15:00", Utc(2024, 5, 3, 9, 15)},
        {"2024-05-03 09:15:00", Utc(2024, 5, 3, 9, 15)},
        {"2024-05-03T09:15", Utc(2024, 5, 3, 9, 15)},
        {"2024-05-03", Utc(2024, 5, 3, 0, 0)},
        {"2024-05-03T11:15:00+02:00", Utc(2024, 5, 3, 9, 15)},
        {"2024-05-03T01:15:00-0800", Utc(2024, 5, 3, 9, 15)},
        {"2024-05-03T00:30:00+01:00", Utc(2024, 5, 2, 23, 30)},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
        {"2024-13-03T09:15:00Z", std::nullopt},
        {"2024-02-30T09:15:00Z", std::nullopt},
        {"2024-05-03T24:15:00Z", std::nullopt},
        {"2024-05-03T09:15:00+15:00", std::nullopt},
        {"2024-05-03T09:15:00Z trailing", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto at = VaultAuditService::ReadTime(QString::fromUtf8(c.text));
        EXPECT_EQ(at, c.at);
        if (at) {
            EXPECT_EQ(at->timeSpec(), Qt::UTC);
        }
    }
}

// --- What the vault service hands over: the tenant's vault list. ---

VaultInfo Listed(QString name, QString address, std::string resourceId)
{
    VaultInfo vault;
    vault.Name = std::move(name);
    vault.VaultUri = QUrl(address);
    vault.ResourceId = Q(resourceId);
    return vault;
}

TEST_F(VaultAuditServiceTest, VaultIsLocatedByHostAndQueriedUnderItsListedName)
{
    SendToWorkspace();
    logs.SetTable(CustomerId, ChangeColumns,
                  nlohmann::json::array({{"2024-05-03T09:15:00Z", "ana@contoso.com", "SecretSet", "a"}}));
    const std::vector<VaultInfo> vaults = {
        Listed("other", "https://other.vault.azure.net/", "/subscriptions/s1/x/vaults/other"),
        Listed("kv-prod", "https://KV-Prod.Vault.Azure.Net/", VaultId),
        Listed("kv-prod-dup", "https://kv-prod.vault.azure.net/", "/subscriptions/s1/x/vaults/kv-prod-dup"),
    };
    const VaultReference asked{QStringLiteral("Production"), QUrl(QStringLiteral("https://kv-prod.vault.azure.net"))};

    const auto changes = Await(service.GetVaultChangesAsync(asked, vaults, 30, Tenant));

    const VaultChanges expected{
        asked, 30, {{Utc(2024, 5, 3, 9, 15), "ana@contoso.com", "SecretSet", "a"}}, std::nullopt};
    EXPECT_EQ(changes, expected) << changes.ToString().toStdString();
    ASSERT_EQ(logs.Queries().size(), 1u);
    EXPECT_TRUE(Q(logs.Queries()[0].text).startsWith(QStringLiteral("let vaultName = \"kv-prod\";\r\n")));
    EXPECT_EQ(arm.Requests()[0].path, FakeAzureResourceManager::DiagnosticSettingsPath(VaultId));

    logs.SetTable(CustomerId, AuthorColumns, nlohmann::json::array({{"2024-05-03T09:15:00Z", "ana@contoso.com"}}));
    const auto lookup = Await(service.LookupSecretChangesAsync(asked, vaults, QStringLiteral("a"), Tenant));
    EXPECT_EQ(lookup, (AuditLookup{{{Utc(2024, 5, 3, 9, 15), "ana@contoso.com"}}, std::nullopt}));
}

TEST_F(VaultAuditServiceTest, VaultMissingFromTheListOrWithoutResourceIdGivesTheNote)
{
    const VaultReference asked{QStringLiteral("kv-prod"), QUrl(QStringLiteral("https://kv-prod.vault.azure.net/"))};
    const QString note =
        QStringLiteral("The vault was not found in Azure Resource Graph, so its audit logs cannot be located.");
    const std::vector<std::vector<VaultInfo>> lists = {
        {},
        {Listed("kv-prod", "https://kv-prod.vault.azure.cn/", VaultId)},
        // The first vault of that host decides, even without a resource id.
        {Listed("kv-prod", "https://kv-prod.vault.azure.net/", ""),
         Listed("kv-prod", "https://kv-prod.vault.azure.net/", VaultId)},
    };
    for (const auto &vaults : lists) {
        EXPECT_EQ(Await(service.GetVaultChangesAsync(asked, vaults, 7, Tenant)), (VaultChanges{asked, 7, {}, note}));
        EXPECT_EQ(Await(service.LookupSecretChangesAsync(asked, vaults, QStringLiteral("a"), Tenant)),
                  (AuditLookup{{}, note}));
    }
    EXPECT_THROW(Await(service.GetVaultChangesAsync(asked, {}, 0, Tenant)), std::out_of_range);
    EXPECT_EQ(RequestCount(), 0u);
}

TEST_F(VaultAuditServiceTest, CancellationEndsTheCallWithoutANote)
{
    SendToWorkspace();
    const QString name = QStringLiteral("kv-prod");
    std::stop_source before;
    before.request_stop();
    EXPECT_THROW(Await(service.GetVaultChangesAsync(Q(VaultId), name, 7, Tenant, before.get_token())),
                 OperationCanceled);

    // Stopped while the query is under way.
    logs.Script("POST", FakeLogAnalytics::QueryPath(CustomerId), FakeResponse::Hang());
    std::stop_source during;
    auto task = service.GetSecretChangesAsync(Q(VaultId), name, QStringLiteral("a"), Tenant, during.get_token());
    EXPECT_TRUE(Tarnwick::Testing::WaitUntil([&] { return logs.HungCount() == 1; }));
    during.request_stop();
    EXPECT_THROW(Await(std::move(task)), OperationCanceled);
    logs.ReleaseHung();
}

TEST_F(VaultAuditServiceTest, ServiceMayGoWhileItsCallsRun)
{
    SendToWorkspace();
    logs.SetTable(CustomerId, AuthorColumns, nlohmann::json::array({{"2024-05-03T09:15:00Z", "ana@contoso.com"}}));
    const VaultReference asked{QStringLiteral("kv-prod"), QUrl(QStringLiteral("https://kv-prod.vault.azure.net/"))};
    const std::vector<VaultInfo> vaults = {Listed("kv-prod", "https://kv-prod.vault.azure.net/", VaultId)};

    auto doomed = std::make_unique<VaultAuditService>(rest, arm.BaseUrl(), logs.BaseUrl());
    auto lookup = doomed->LookupSecretChangesAsync(asked, vaults, QStringLiteral("a"), Tenant);
    auto changes = doomed->GetVaultChangesAsync(Q(VaultId), QStringLiteral("kv-prod"), 3, Tenant);
    doomed.reset();

    EXPECT_EQ(Await(std::move(lookup)).Changes.size(), 1u);
    EXPECT_EQ(Await(std::move(changes)).second, std::nullopt);
}

} // namespace
