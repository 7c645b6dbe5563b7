#include "VaultServiceFixture.h"

#include "Tarnwick.Core/Errors.h"

using namespace Tarnwick::Testing;
using namespace Tarnwick::Vault;
using Tarnwick::Core::OperationCanceled;

namespace {

class VaultListTest : public VaultServiceTest
{
};

TEST_F(VaultListTest, RunsTheVaultQueryForTheTenantAndDropsRowsWithoutAUsableAddress)
{
    auto row = [](const char *name, nlohmann::json vaultUri) {
        return nlohmann::json{
            {"id", std::string("/subscriptions/s/resourceGroups/rg/providers/Microsoft.KeyVault/vaults/") + name},
            {"name", name},
            {"vaultUri", vaultUri},
            {"location", "westeurope"},
            {"resourceGroup", "rg"},
            {"subscriptionId", "s"},
            {"subscriptionName", nullptr},
            {"tenantId", "t"}};
    };
    graph->rows = {row("alpha", "https://alpha.vault.azure.net/"),
                   row("empty", ""),
                   row("relative", "/vaults/x"),
                   row("junk", "http://[::1"),
                   row("nulled", nullptr),
                   row("number", 42),
                   nlohmann::json{{"name", "missing"}},
                   row("zulu", "https://zulu.vault.azure.net/")};
    auto service = MakeService();
    const auto vaults = Await(service->GetVaultsAsync(QStringLiteral("tenant-1")));

    ASSERT_EQ(vaults.size(), 2u);
    EXPECT_EQ(vaults[0], (VaultInfo{"alpha", QUrl("https://alpha.vault.azure.net/"), "westeurope", "rg", "s", "", "t",
                                    "/subscriptions/s/resourceGroups/rg/providers/Microsoft.KeyVault/vaults/alpha"}));
    EXPECT_EQ(vaults[1].Name, "zulu");
    ASSERT_EQ(graph->tenants.size(), 1u);
    EXPECT_EQ(graph->tenants[0], QStringLiteral("tenant-1"));
    const QString query = graph->queries[0];
    EXPECT_TRUE(
        query.startsWith("resources\r\n| where type =~ \"microsoft.keyvault/vaults\"\r\n| join kind=leftouter"));
    EXPECT_TRUE(query.endsWith("subscriptionName, tenantId\r\n| order by name asc"));
    EXPECT_EQ(query.count("\r\n"), 4);
}

TEST_F(VaultListTest, AFailedQueryFailsTheList)
{
    graph->failure = QStringLiteral("Resource Graph query failed (403): no.");
    auto service = MakeService();
    EXPECT_THROW(Await(service->GetVaultsAsync(std::nullopt)), Tarnwick::Core::Error);
}

class SecretListTest : public VaultServiceTest
{
};

TEST_F(SecretListTest, LeavesOutCertificateBackedSecretsUnlessAsked)
{
    auto &vault = world->AddVault("kv");
    vault.Add("plain", "1");
    vault.Add({.name = "managed", .managed = true});
    vault.Add({.name = "pfx", .contentType = QStringLiteral("APPLICATION/X-PKCS12")});
    vault.Add({.name = "pem", .contentType = QStringLiteral("application/x-pem-file")});
    vault.Add({.name = "json", .contentType = QStringLiteral("application/json")});
    auto service = MakeService();

    auto names = [](const std::vector<SecretSummary> &list) {
        QStringList out;
        for (const auto &s : list)
            out << s.Name;
        return out.join(',');
    };
    EXPECT_EQ(names(Await(service->GetSecretsAsync(Ref("kv").VaultUri, false))), "json,plain");
    EXPECT_EQ(names(Await(service->GetSecretsAsync(Ref("kv").VaultUri, true))), "json,managed,pem,pfx,plain");
    EXPECT_EQ(vault.readRequests, 0);
}

TEST_F(SecretListTest, SortsWithoutCaseAcrossPagesAndClassifiesAgainstOneInstant)
{
    auto &vault = world->AddVault("kv");
    vault.pageSize = 2;
    vault.Add({.name = "beta", .enabled = false, .updatedOn = now.addDays(-400)});
    vault.Add({.name = "Alpha", .expiresOn = now.addDays(3)});
    vault.Add({.name = "alpha2", .updatedOn = now.addDays(-1)});
    vault.Add({.name = "Gamma", .enabled = true, .contentType = QStringLiteral("text/plain"), .expiresOn = now});
    vault.Add({.name = "delta"}); // enabled flag not reported
    auto service = MakeService();
    const auto secrets = Await(service->GetSecretsAsync(Ref("kv").VaultUri, false));

    EXPECT_EQ(vault.listRequests, 3);
    EXPECT_EQ(world->clientsMade, 1);
    ASSERT_EQ(secrets.size(), 5u);
    EXPECT_EQ(secrets[0],
              (SecretSummary{"Alpha", std::nullopt, std::nullopt, true, now.addDays(3), SecretAttention::ExpiresSoon}));
    EXPECT_EQ(secrets[1].Name, "alpha2");
    EXPECT_EQ(secrets[1].Attention, SecretAttention::None);
    EXPECT_EQ(secrets[2].Name, "beta");
    EXPECT_FALSE(secrets[2].Enabled);
    EXPECT_EQ(secrets[2].Attention, SecretAttention::Stale);
    EXPECT_EQ(secrets[3].Name, "delta");
    EXPECT_TRUE(secrets[3].Enabled);
    EXPECT_EQ(secrets[4].ContentType, QStringLiteral("text/plain"));
    EXPECT_EQ(secrets[4].Attention, SecretAttention::Expired);
}

TEST_F(SecretListTest, AListingFailurePassesOn)
{
    world->AddVault("kv").listFailure = FakeFailure{403, "The user does not have secrets list permission."};
    auto service = MakeService();
    EXPECT_EQ(StatusOf(FailureOf(service->GetSecretsAsync(Ref("kv").VaultUri, false))), 403);
}

class SecretValueTest : public VaultServiceTest
{
};

TEST_F(SecretValueTest, OneValueIsReadWithItsVersionAndEveryFailurePassesOn)
{
    auto &vault = world->AddVault("kv");
    vault.Add({.name = "Db", .value = "s3cret", .version = "v7", .updatedOn = now});
    vault.Add({.name = "off", .enabled = false});
    vault.Add("empty", QString());
    auto service = MakeService();

    EXPECT_EQ(Await(service->GetSecretValueAsync(Ref("kv").VaultUri, "db")),
              (RevealedSecret{"Db", "s3cret", "v7", now}));
    EXPECT_EQ(Await(service->GetSecretValueAsync(Ref("kv").VaultUri, "empty")).Value, QString());
    EXPECT_EQ(StatusOf(FailureOf(service->GetSecretValueAsync(Ref("kv").VaultUri, "off"))), 403);
    EXPECT_EQ(StatusOf(FailureOf(service->GetSecretValueAsync(Ref("kv").VaultUri, "gone"))), 404);
}

TEST_F(SecretValueTest, ValuesAreReadOncePerDistinctNameWithEachRefusalAsAState)
{
    auto &vault = world->AddVault("kv");
    vault.Add({.name = "Db", .value = "one", .version = "v1", .updatedOn = now});
    vault.Add({.name = "Api", .value = "two", .version = "v2"});
    vault.Add({.name = "Off", .enabled = false});
    vault.Add("Locked", "x").FailReads("Locked", {403, "Caller is not authorized to perform action on resource."});
    auto service = MakeService();

    const auto values =
        Await(service->GetSecretValuesAsync(Ref("kv").VaultUri, {"db", "DB", "Api", "Off", "Locked", "Nope"}));

    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0], (SecretValue{"Db", ValueState::Present, "one", "v1", now}));
    EXPECT_EQ(values[1], (SecretValue{"Api", ValueState::Present, "two", "v2", std::nullopt}));
    EXPECT_EQ(values[2], (SecretValue{"Off", ValueState::Disabled, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(values[3], (SecretValue{"Locked", ValueState::Unreadable, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(values[4], (SecretValue{"Nope", ValueState::Missing, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(vault.readRequests, 5);
    EXPECT_EQ(world->clientsMade, 1);
}

TEST_F(SecretValueTest, AnEmptyListMakesNoRequest)
{
    world->AddVault("kv");
    auto service = MakeService();
    EXPECT_TRUE(Await(service->GetSecretValuesAsync(Ref("kv").VaultUri, {})).empty());
    EXPECT_TRUE(Await(service->GetSecretVersionValuesAsync(Ref("kv").VaultUri, "x", {})).empty());
    EXPECT_EQ(world->TotalRequests(), 0);
    EXPECT_EQ(world->clientsMade, 0);
}

TEST_F(SecretValueTest, AtMostFourReadsAreInFlightAndAnOtherFailureEndsTheCallAfterEveryRead)
{
    world->latency = std::chrono::milliseconds(5);
    auto &vault = world->AddVault("kv");
    std::vector<QString> names;
    for (int i = 0; i < 12; ++i) {
        names.push_back(QStringLiteral("s%1").arg(i));
        vault.Add(names.back(), "v");
    }
    vault.FailReads("s3", {500, "Internal error"}).FailReads("s9", {FakeFailure::Other, "Sign in to Tarnwick first."});
    auto service = MakeService();

    const auto failure = FailureOf(service->GetSecretValuesAsync(Ref("kv").VaultUri, names));

    EXPECT_EQ(StatusOf(failure), 500); // the first failure in name order
    EXPECT_EQ(vault.highWater, 4);
    EXPECT_EQ(vault.readRequests, 12);
    EXPECT_EQ(vault.inFlight, 0);
}

TEST_F(SecretValueTest, CancellingStopsTheWaitingReadsAndReturnsEverySlot)
{
    world->latency = std::chrono::seconds(30);
    auto &vault = world->AddVault("kv");
    for (int i = 0; i < 8; ++i)
        vault.Add(QStringLiteral("s%1").arg(i), "v");
    auto service = MakeService();
    std::stop_source stop;
    auto task = service->GetSecretValuesAsync(Ref("kv").VaultUri, {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7"},
                                              stop.get_token());
    ASSERT_TRUE(WaitUntil([&] { return vault.inFlight == 4; }));
    stop.request_stop();
    EXPECT_THROW(Await(std::move(task)), OperationCanceled);
    EXPECT_EQ(vault.readRequests, 4);
    EXPECT_EQ(vault.inFlight, 0);
}

TEST_F(SecretValueTest, VersionValuesSkipBlankIdsAndMapRefusals)
{
    auto &vault = world->AddVault("kv");
    vault.Add({.name = "Db", .value = "new", .version = "v2", .olderVersions = {{"v1", "old"}}});
    vault.Add({.name = "Off", .enabled = false});
    auto service = MakeService();

    const auto values =
        Await(service->GetSecretVersionValuesAsync(Ref("kv").VaultUri, "Db", {"v2", "V2", "   ", "v1", "v0"}));
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0], (SecretVersionValue{"v2", ValueState::Present, "new"}));
    EXPECT_EQ(values[1], (SecretVersionValue{"   ", ValueState::Missing, std::nullopt}));
    EXPECT_EQ(values[2], (SecretVersionValue{"v1", ValueState::Present, "old"}));
    EXPECT_EQ(values[3], (SecretVersionValue{"v0", ValueState::Missing, std::nullopt}));
    EXPECT_EQ(vault.readRequests, 3);

    const auto off = Await(service->GetSecretVersionValuesAsync(Ref("kv").VaultUri, "Off", {"v1"}));
    EXPECT_EQ(off[0].State, ValueState::Disabled);
}

class SearchTest : public VaultServiceTest
{
};

TEST_F(SearchTest, MatchesPartOfANameWithColonsAsDoubleDashesSortedBySecretThenVault)
{
    world->AddVault("b").Add("connectionstrings--main", "1").Add("Other", "2");
    world->AddVault("A").Add("ConnectionStrings--Main", "1").Add({.name = "cert--main", .managed = true});
    auto service = MakeService();

    const auto found =
        Await(service->FindSecretsAsync({Info("b", "northeurope"), Info("A")}, "  ConnectionStrings:Main ", false));
    ASSERT_EQ(found.Matches.size(), 2u);
    EXPECT_EQ(found.Matches[0],
              (SecretMatch{"A", FakeKeyVaultWorld::UriOf("A"), "westeurope", "ConnectionStrings--Main"}));
    EXPECT_EQ(found.Matches[1],
              (SecretMatch{"b", FakeKeyVaultWorld::UriOf("b"), "northeurope", "connectionstrings--main"}));
    EXPECT_TRUE(found.Problems.empty());

    const auto everything = Await(service->FindSecretsAsync({Info("b"), Info("A")}, "", false));
    EXPECT_EQ(everything.Matches.size(), 3u);
    EXPECT_EQ(everything.Matches[2].SecretName, "Other");
}

TEST_F(SearchTest, EveryNameOrdersWithoutRegardToCaseOutsideAsciiTooThenByVault)
{
    // Names that compare equal without regard to case (the Kelvin sign folds to k, \u00C4 to
    // \u00E4) fall to their vaults' names; letters beyond ASCII fold before they order.
    world->AddVault("c").Add("zeta", "1").Add("\u212A-one", "1").Add("\u00C4pfel", "1");
    world->AddVault("b").Add("Zeta", "1").Add("k-one", "1").Add("\u00E4pfel", "1").Add("mid", "1");
    world->AddVault("A").Add("alpha", "1").Add("\u00C4pfel", "1").Add("\u00F1", "1").Add("n", "1");
    auto service = MakeService();

    const auto found = Await(service->FindSecretsAsync({Info("c"), Info("b"), Info("A")}, "", false));
    QStringList order;
    for (const SecretMatch &match : found.Matches)
        order << match.VaultName + "/" + match.SecretName;
    EXPECT_EQ(order, QStringList({"A/alpha", "b/k-one", "c/\u212A-one", "b/mid", "A/n", "b/Zeta", "c/zeta",
                                  "A/\u00C4pfel", "b/\u00E4pfel", "c/\u00C4pfel", "A/\u00F1"}));
}

TEST_F(SearchTest, AVaultThatRefusesItsListingBecomesAProblemAndTheOthersStillMatch)
{
    world->AddVault("one").Add("x", "1");
    world->AddVault("two").listFailure =
        FakeFailure{403, "  Access denied to vault two.  \r\nStatus: 403 (Forbidden)\nmore"};
    world->AddVault("three").Add("xy", "1");
    auto service = MakeService();

    const auto found = Await(service->FindSecretsAsync({Info("one"), Info("two"), Info("three")}, "x", false));
    EXPECT_EQ(found.Matches.size(), 2u);
    EXPECT_EQ(found.Problems, std::vector<QString>{"two: Access denied to vault two."});
}

TEST_F(SearchTest, AFailureThatIsNotKeyVaultsFailsTheWholeSearchOnceEveryVaultHasEnded)
{
    world->latency = std::chrono::milliseconds(2);
    world->AddVault("one").listFailure = FakeFailure{FakeFailure::Other, "Sign in to Tarnwick first."};
    world->AddVault("two").Add("x", "1");
    auto service = MakeService();

    EXPECT_THROW(Await(service->FindSecretsAsync({Info("one"), Info("two")}, "", false)), Tarnwick::Core::Error);
    EXPECT_EQ(world->inFlight, 0);
    EXPECT_EQ(world->Vault("two").listRequests, 1);
}

TEST(FirstLineTest, TakesTheFirstLineTrimmed)
{
    const std::vector<std::pair<QString, QString>> cases{
        {"", ""}, {"  one  ", "one"}, {"one\r\ntwo", "one"}, {"\nsecond", ""}, {" a b \n c", "a b"}};
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(VaultService::FirstLine(text), expected);
    }
}

} // namespace
