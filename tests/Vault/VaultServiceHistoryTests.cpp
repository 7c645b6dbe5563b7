#include "VaultServiceFixture.h"

#include "fakes/FakeAzureResourceManager.h"
#include "fakes/FakeLogAnalytics.h"
#include "fakes/TestCa.h"
#include "support/StubCredential.h"

#include "Tarnwick.Core/Azure/AzureRestClient.h"
#include "Tarnwick.Core/Http/HttpClient.h"

#include <stdexcept>

using namespace Tarnwick::Testing;
using namespace Tarnwick::Vault;
using Tarnwick::Core::AzureRestClient;

namespace {

const std::string VaultId = "/subscriptions/s1/resourceGroups/rg/providers/Microsoft.KeyVault/vaults/kv-prod";
const std::string WorkspaceId =
    "/subscriptions/s1/resourceGroups/logs/providers/Microsoft.OperationalInsights/workspaces/central";
const std::string CustomerId = "6f1c2a9e-3b4d-4e5f-8a7b-9c0d1e2f3a4b";
const QString Tenant = QStringLiteral("tenant-1");
const QString NotLocated =
    QStringLiteral("The vault was not found in Azure Resource Graph, so its audit logs cannot be located.");

QDateTime At(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 5, 4), QTime(hour, minute, second), Qt::UTC);
}

nlohmann::json LogTime(const QDateTime &at)
{
    return at.toString(Qt::ISODate).toStdString();
}

// The service over the fake vaults, with the audit logs read from loopback fakes of Resource
// Manager and Log Analytics. The vault is addressed by a name of the caller's own: the audit
// query must use the name Resource Graph lists.
class AuditedServiceTest : public VaultServiceTest
{
protected:
    FakeAzureResourceManager arm;
    FakeLogAnalytics logs;
    std::shared_ptr<AzureRestClient> rest = std::make_shared<AzureRestClient>(
        std::make_shared<StubCredential>(),
        std::make_shared<Tarnwick::Core::Http::HttpClient>(
            Tarnwick::Core::Http::HttpClientOptions{std::chrono::seconds(20), TestCa::TrustedRoots()}));
    VaultReference vault{QStringLiteral("Production"), FakeKeyVaultWorld::UriOf(QStringLiteral("kv-prod"))};

    std::unique_ptr<VaultService> MakeAuditedService()
    {
        return std::make_unique<VaultService>(
            FakeKeyVaultWorld::Factory(world), graph, [this] { return now; },
            VaultAuditAccess{rest, arm.BaseUrl(), logs.BaseUrl()});
    }

    // The tenant's vault list holds the vault, its host written in capitals.
    void ListTheVault()
    {
        graph->rows = {
            nlohmann::json{{"id", VaultId}, {"name", "kv-prod"}, {"vaultUri", "https://KV-PROD.vault.azure.net/"}},
            nlohmann::json{{"id", "/other"}, {"name", "other"}, {"vaultUri", "https://other.vault.azure.net/"}}};
    }

    void SendToWorkspace()
    {
        arm.SetDiagnosticSettings(
            VaultId, nlohmann::json::array({FakeAzureResourceManager::WorkspaceSetting("to-logs", WorkspaceId)}));
        arm.AddWorkspace(WorkspaceId, CustomerId);
    }

    std::size_t AuditRequests() const { return arm.RequestCount() + logs.RequestCount(); }
};

class SecretHistoryTest : public AuditedServiceTest
{
protected:
    // The vault lists the secret's versions in the given order, the last being the current one.
    FakeSecret &Secret(const QString &name, std::vector<FakeVersion> versions)
    {
        auto &kv = world->AddVault("kv-prod");
        const FakeVersion current = versions.back();
        versions.pop_back();
        kv.Add({.name = name,
                .value = current.value,
                .enabled = current.enabled,
                .contentType = current.contentType,
                .version = current.version,
                .createdOn = current.createdOn,
                .history = std::move(versions)});
        return kv.secrets.back();
    }
    FakeVault &Vault() { return world->Vault("kv-prod"); }
};

std::vector<QString> VersionIds(const SecretHistory &history)
{
    std::vector<QString> ids;
    for (const auto &entry : history.Versions)
        ids.push_back(entry.Version);
    return ids;
}

TEST_F(SecretHistoryTest, ASecretTheVaultDoesNotHaveHasNoVersionsAndCostsNoReadNorLookup)
{
    world->AddVault("kv-prod").Add("other", "x");
    ListTheVault();
    auto service = MakeAuditedService();

    const auto history = Await(service->GetSecretHistoryAsync(vault, "gone", true, true, Tenant));

    EXPECT_EQ(history, (SecretHistory{vault, "gone", {}, std::nullopt}));
    EXPECT_EQ(Vault().readRequests, 0);
    EXPECT_TRUE(graph->queries.empty());
    EXPECT_EQ(AuditRequests(), 0u);
}

TEST_F(SecretHistoryTest, VersionsComeNewestFirstWithThoseWithoutACreationTimeLast)
{
    Secret("db",
           {{.version = "v10", .createdOn = At(10, 0)},
            {.version = "none"},
            {.version = "v11a", .createdOn = At(11, 0)},
            {.version = "v11b", .createdOn = At(11, 0)},
            {.version = "v12", .contentType = QStringLiteral("text/plain"), .createdOn = At(12, 0), .enabled = false}});
    auto service = MakeAuditedService();

    const auto history = Await(service->GetSecretHistoryAsync(vault, "DB", false, false, std::nullopt));

    EXPECT_EQ(history.SecretName, "DB");
    EXPECT_EQ(VersionIds(history), (std::vector<QString>{"v12", "v11a", "v11b", "v10", "none"}));
    EXPECT_EQ(history.Versions[0], (SecretVersionEntry{"v12", At(12, 0), false, QStringLiteral("text/plain"), true,
                                                       std::nullopt, std::nullopt}));
    EXPECT_EQ(history.Versions[1],
              (SecretVersionEntry{"v11a", At(11, 0), true, std::nullopt, false, std::nullopt, std::nullopt}));
    EXPECT_FALSE(history.Versions[4].CreatedOn.has_value());
    EXPECT_FALSE(history.AuditNote.has_value());
    // Neither letters nor authors asked for: nothing but the listing.
    EXPECT_EQ(Vault().readRequests, 0);
    EXPECT_EQ(AuditRequests(), 0u);
}

TEST_F(SecretHistoryTest, VersionsOfTheSameSecondPutTheVaultsCurrentVersionFirst)
{
    // Listed oldest first, the current one last; both written in the same second.
    Secret("db", {{.version = "v0", .value = "a", .createdOn = At(11, 0)},
                  {.version = "v1", .value = "a", .createdOn = At(12, 0)},
                  {.version = "v2", .value = "b", .createdOn = At(12, 0)}});
    auto service = MakeAuditedService();

    const auto history = Await(service->GetSecretHistoryAsync(vault, "db", true, false, std::nullopt));
    EXPECT_EQ(VersionIds(history), (std::vector<QString>{"v2", "v1", "v0"}));
    EXPECT_TRUE(history.Versions[0].IsCurrent);
    EXPECT_FALSE(history.Versions[1].IsCurrent);
    EXPECT_EQ(history.Versions[0].Value, (ValueCell{ValueState::Present, 0}));
    EXPECT_EQ(history.Versions[1].Value, (ValueCell{ValueState::Present, 1}));

    // When the current version cannot be read, the listing's order stands.
    Vault().secrets.back().enabled = false;
    const auto unread = Await(service->GetSecretHistoryAsync(vault, "db", false, false, std::nullopt));
    EXPECT_EQ(VersionIds(unread), (std::vector<QString>{"v1", "v2", "v0"}));
}

TEST_F(SecretHistoryTest, LettersGroupEqualValuesNewestFirstWithoutReadingDisabledVersions)
{
    world->latency = std::chrono::milliseconds(5);
    Secret("db", {{.version = "v1", .value = "a", .createdOn = At(10, 0)},
                  {.version = "v2", .value = "b", .createdOn = At(11, 0), .enabled = false},
                  {.version = "v3", .value = "b", .createdOn = At(12, 0)},
                  {.version = "v5", .value = "c", .createdOn = At(9, 0)},
                  {.version = "v6", .value = "b", .createdOn = At(8, 0)},
                  {.version = "v7", .value = "", .createdOn = At(7, 0)},
                  {.version = "v4", .value = "a", .createdOn = At(13, 0)}});
    Vault().versionReadFailures["v5"] = FakeFailure{403, "Caller is not authorized to perform action on resource."};
    auto service = MakeAuditedService();

    const auto history = Await(service->GetSecretHistoryAsync(vault, "db", true, false, std::nullopt));

    EXPECT_EQ(VersionIds(history), (std::vector<QString>{"v4", "v3", "v2", "v1", "v5", "v6", "v7"}));
    std::vector<std::optional<ValueCell>> cells;
    for (const auto &entry : history.Versions)
        cells.push_back(entry.Value);
    EXPECT_EQ(cells, (std::vector<std::optional<ValueCell>>{
                         ValueCell{ValueState::Present, 0}, ValueCell{ValueState::Present, 1},
                         ValueCell{ValueState::Disabled, -1}, ValueCell{ValueState::Present, 0},
                         ValueCell{ValueState::Unreadable, -1}, ValueCell{ValueState::Present, 1},
                         ValueCell{ValueState::Present, 2}}));
    EXPECT_EQ(Vault().readNames, (std::vector<QString>{"db/v4", "db/v3", "db/v1", "db/v5", "db/v6", "db/v7"}));
    EXPECT_EQ(Vault().highWater, 4);
}

TEST_F(SecretHistoryTest, AFailureOtherThanARefusedReadFailsTheHistoryOnceEveryReadHasEnded)
{
    struct Case
    {
        const char *what;
        std::optional<FakeFailure> listFailure;
        std::optional<FakeFailure> readFailure;
        int status;
    };
    const std::vector<Case> cases = {
        {"version listing refused", FakeFailure{403, "No list permission."}, std::nullopt, 403},
        {"version gone since the listing", std::nullopt, FakeFailure{404, "Not found."}, 404},
        {"service failing", std::nullopt, FakeFailure{500, "Internal error."}, 500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        world = std::make_shared<FakeKeyVaultWorld>();
        world->latency = std::chrono::milliseconds(2);
        std::vector<FakeVersion> versions;
        for (int i = 0; i < 6; ++i)
            versions.push_back({.version = QStringLiteral("v%1").arg(i), .value = "x", .createdOn = At(10, i)});
        Secret("db", std::move(versions));
        if (c.readFailure)
            Vault().versionReadFailures["v1"] = *c.readFailure;
        Vault().versionsFailure = c.listFailure;
        auto service = MakeAuditedService();

        const auto failure = FailureOf(service->GetSecretHistoryAsync(vault, "db", true, false, std::nullopt));

        EXPECT_EQ(StatusOf(failure), c.status);
        EXPECT_EQ(Vault().readRequests, c.listFailure ? 0 : 6);
        EXPECT_EQ(world->inFlight, 0);
    }
}

TEST_F(SecretHistoryTest, CancellingStopsTheWaitingVersionReads)
{
    std::vector<FakeVersion> versions;
    for (int i = 0; i < 8; ++i)
        versions.push_back({.version = QStringLiteral("v%1").arg(i), .value = "x", .createdOn = At(10, i)});
    Secret("db", std::move(versions));
    Vault().readLatency = std::chrono::seconds(30);
    auto service = MakeAuditedService();
    std::stop_source stop;
    auto task = service->GetSecretHistoryAsync(vault, "db", true, true, Tenant, stop.get_token());
    ASSERT_TRUE(WaitUntil([&] { return Vault().inFlight == 4; }));
    stop.request_stop();
    EXPECT_THROW(Await(std::move(task)), Tarnwick::Core::OperationCanceled);
    EXPECT_EQ(Vault().readRequests, 4);
    EXPECT_EQ(Vault().inFlight, 0);
    // Cancelled before the letters were done: the lookup never started.
    EXPECT_TRUE(graph->queries.empty());
}

TEST(SecretHistoryAuthorTest, TheNearestLoggedSetWithinTwoMinutesNamesTheAuthor)
{
    const QDateTime created = At(12, 0);
    auto lookup = [&](std::vector<std::pair<int, const char *>> offsets) {
        AuditLookup result;
        for (const auto &[seconds, who] : offsets)
            result.Changes.push_back(SecretChange{created.addSecs(seconds), QString::fromLatin1(who)});
        return std::optional<AuditLookup>(result);
    };
    struct Case
    {
        const char *what;
        std::optional<AuditLookup> lookup;
        std::optional<QDateTime> createdOn;
        std::optional<QString> author;
    };
    const std::vector<Case> cases = {
        {"nearer wins", lookup({{90, "late"}, {-30, "early"}}), created, QStringLiteral("early")},
        {"exactly two minutes counts", lookup({{120, "edge"}}), created, QStringLiteral("edge")},
        {"two minutes before counts", lookup({{-120, "edge"}}), created, QStringLiteral("edge")},
        {"a second more does not", lookup({{121, "far"}, {-121, "far"}}), created, std::nullopt},
        {"equally near: the first listed", lookup({{30, "after"}, {-30, "before"}}), created, QStringLiteral("after")},
        {"no creation time", lookup({{0, "ana"}}), std::nullopt, std::nullopt},
        {"no lookup", std::nullopt, created, std::nullopt},
        {"nothing logged", lookup({}), created, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VaultService::FindWho(c.lookup, c.createdOn), c.author);
    }
}

TEST_F(SecretHistoryTest, AuthorsComeFromTheAuditLogsOfTheListedVaultWithTheSameHost)
{
    Secret("db", {{.version = "v1", .createdOn = At(9, 0)},
                  {.version = "v2", .createdOn = At(11, 0)},
                  {.version = "v3", .createdOn = At(12, 0)},
                  {.version = "v4", .createdOn = At(12, 1, 30)}});
    ListTheVault();
    SendToWorkspace();
    logs.SetTable(CustomerId, {"TimeGenerated", "Who"},
                  nlohmann::json::array({{LogTime(At(12, 0, 40)), "ana@contoso.com"},
                                         {LogTime(At(11, 0, 30)), "ben@contoso.com"},
                                         {LogTime(At(10, 59)), "cy@contoso.com"}}));
    auto service = MakeAuditedService();

    const auto history = Await(service->GetSecretHistoryAsync(vault, "db", true, true, Tenant));

    std::vector<std::optional<QString>> authors;
    for (const auto &entry : history.Versions)
        authors.push_back(entry.ChangedBy);
    // One logged set may be the nearest for two versions made within two minutes of it.
    EXPECT_EQ(authors,
              (std::vector<std::optional<QString>>{QStringLiteral("ana@contoso.com"), QStringLiteral("ana@contoso.com"),
                                                   QStringLiteral("ben@contoso.com"), std::nullopt}));
    EXPECT_FALSE(history.AuditNote.has_value());
    EXPECT_EQ(history.Vault, vault);
    ASSERT_EQ(graph->tenants.size(), 1u);
    EXPECT_EQ(graph->tenants[0], Tenant);
    const auto queries = logs.Queries();
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_NE(queries[0].text.find("let vaultName = \"kv-prod\";"), std::string::npos);
    EXPECT_NE(queries[0].text.find("/secrets/db([/?]|$)"), std::string::npos);
}

TEST_F(SecretHistoryTest, WhereAuthorsCannotBeFoundTheVersionsComeWithTheNoteThatSaysWhy)
{
    struct Case
    {
        const char *what;
        bool listed;
        QString note;
    };
    const std::vector<Case> cases = {
        {"vault not in the tenant's list", false, NotLocated},
        {"no setting sends to a workspace", true,
         QStringLiteral("This vault does not send audit logs to Log Analytics, so who made each change is not known.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        world = std::make_shared<FakeKeyVaultWorld>();
        Secret("db", {{.version = "v1", .createdOn = At(9, 0)}, {.version = "v2", .createdOn = At(10, 0)}});
        graph->rows.clear();
        if (c.listed)
            ListTheVault();
        arm.SetDiagnosticSettings(VaultId, nlohmann::json::array({FakeAzureResourceManager::StorageSetting(
                                               "archive", "/subscriptions/s1/resourceGroups/rg/providers/"
                                                          "Microsoft.Storage/storageAccounts/archive")}));
        arm.ClearRequests();
        auto service = MakeAuditedService();

        const auto history = Await(service->GetSecretHistoryAsync(vault, "db", false, true, Tenant));

        EXPECT_EQ(VersionIds(history), (std::vector<QString>{"v2", "v1"}));
        EXPECT_EQ(history.AuditNote, c.note);
        for (const auto &entry : history.Versions)
            EXPECT_FALSE(entry.ChangedBy.has_value());
        EXPECT_EQ(arm.RequestCount(), c.listed ? 1u : 0u);
        EXPECT_EQ(logs.RequestCount(), 0u);
    }
}

TEST_F(SecretHistoryTest, AFailedLookupFailsTheHistory)
{
    Secret("db", {{.version = "v1", .createdOn = At(9, 0)}});
    graph->failure = QStringLiteral("Resource Graph query failed (403): no.");
    auto service = MakeAuditedService();
    EXPECT_THROW(Await(service->GetSecretHistoryAsync(vault, "db", false, true, Tenant)), Tarnwick::Core::Error);
    // Without authors the vault list is not needed.
    EXPECT_EQ(Await(service->GetSecretHistoryAsync(vault, "db", false, false, Tenant)).Versions.size(), 1u);

    // A service made without a REST client cannot read the logs, and says so rather than guess.
    graph->failure.reset();
    ListTheVault();
    EXPECT_THROW(Await(MakeService()->GetSecretHistoryAsync(vault, "db", false, true, Tenant)), std::logic_error);
}

class VaultChangesTest : public AuditedServiceTest
{
};

TEST_F(VaultChangesTest, DaysOutsideOneTo365FailBeforeAnyRequest)
{
    auto service = MakeAuditedService();
    for (int days : {0, 366, -1}) {
        SCOPED_TRACE(days);
        try {
            Await(service->GetVaultChangesAsync(vault, days, Tenant));
            ADD_FAILURE() << "accepted";
        } catch (const std::out_of_range &failure) {
            EXPECT_STREQ(failure.what(), "Days must be between 1 and 365.");
        }
    }
    EXPECT_TRUE(graph->queries.empty());
    EXPECT_EQ(AuditRequests(), 0u);
}

TEST_F(VaultChangesTest, TheListedVaultsChangesComeUnderTheGivenReferenceAndDays)
{
    ListTheVault();
    SendToWorkspace();
    logs.SetTable(CustomerId, {"TimeGenerated", "Who", "OperationName", "SecretName"},
                  nlohmann::json::array({{LogTime(At(12, 0)), "ana@contoso.com", "SecretSet", "db"},
                                         {LogTime(At(11, 0)), "", "SecretDelete", "old"}}));
    auto service = MakeAuditedService();

    const auto changes = Await(service->GetVaultChangesAsync(vault, 1, Tenant));

    EXPECT_EQ(changes, (VaultChanges{vault,
                                     1,
                                     {VaultChange{At(12, 0), "ana@contoso.com", "SecretSet", "db"},
                                      VaultChange{At(11, 0), "unknown", "SecretDelete", "old"}},
                                     std::nullopt}));
    EXPECT_EQ(graph->tenants, (std::vector<std::optional<QString>>{Tenant}));
    const auto queries = logs.Queries();
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_NE(queries[0].text.find("let vaultName = \"kv-prod\";"), std::string::npos);
    EXPECT_NE(queries[0].text.find("ago(1d)"), std::string::npos);

    EXPECT_EQ(Await(service->GetVaultChangesAsync(vault, 365, Tenant)).Days, 365);
}

TEST_F(VaultChangesTest, AVaultMissingFromTheTenantsListHasNoChangesAndTheNote)
{
    graph->rows = {nlohmann::json{{"id", ""}, {"name", "kv-prod"}, {"vaultUri", "https://kv-prod.vault.azure.net/"}}};
    auto service = MakeAuditedService();

    // Listed without a resource id, or not listed at all.
    EXPECT_EQ(Await(service->GetVaultChangesAsync(vault, 7, Tenant)), (VaultChanges{vault, 7, {}, NotLocated}));
    graph->rows.clear();
    EXPECT_EQ(Await(service->GetVaultChangesAsync(vault, 7, std::nullopt)), (VaultChanges{vault, 7, {}, NotLocated}));
    EXPECT_EQ(AuditRequests(), 0u);

    graph->failure = QStringLiteral("Resource Graph query failed (403): no.");
    EXPECT_THROW(Await(service->GetVaultChangesAsync(vault, 7, Tenant)), Tarnwick::Core::Error);
}

} // namespace
