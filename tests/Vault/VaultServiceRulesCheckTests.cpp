#include "VaultServiceFixture.h"

#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Vault/Rules/RulesFileReader.h"

using namespace Tarnwick::Testing;
using namespace Tarnwick::Vault;

namespace {

class RulesCheckServiceTest : public VaultServiceTest
{
protected:
    VaultRules rules = RulesFileReader::Parse(QStringLiteral(R"({"vault": {
        "secrets": {
          "db-password": {"required": true, "pattern": "^.{8,}$"},
          "smtp-host": {"required": true},
          "env": {"allowed": ["dev", "prod"]},
          "api-*": {"pattern": "^key-"},
          "api-legacy": {},
          "free-text": {"differs": true}
        },
        "ignore": ["tmp-*"]}})"),
                                              QStringLiteral("tarnwick.json"));
};

TEST_F(RulesCheckServiceTest, ReportsMissingNamesThenValueProblemsPerVaultInVaultOrder)
{
    auto &prod = world->AddVault("prod");
    prod.Add("Env", "Prod"); // allowed entries compare with case
    prod.Add("api-main", "key-1");
    prod.Add({.name = "api-off", .enabled = false});
    prod.Add("api-locked", "nope")
        .FailReads("api-locked", {403, "Caller is not authorized to perform action on resource."});
    prod.Add("api-legacy", "anything"); // an exact rule that asks nothing switches the wildcard off
    prod.Add("free-text", "x");         // no value rule: never read
    prod.Add("tmp-api-x", "bad");       // ignored
    prod.Add("DB-PASSWORD", "short");
    prod.Add({.name = "api-cert", .value = "bad", .contentType = QStringLiteral("application/x-pkcs12")});
    auto &dev = world->AddVault("dev");
    dev.Add("env", "dev");
    dev.Add("smtp-host", "mail");
    dev.Add({.name = "db-password", .enabled = false}); // disabled, yet present for the required names
    auto service = MakeService();

    const auto report = Await(service->CheckRulesAsync({Ref("prod"), Ref("dev")}, rules, false));

    EXPECT_EQ(report.Vaults, (std::vector<VaultReference>{Ref("prod"), Ref("dev")}));
    EXPECT_EQ(report.Problems, (std::vector<RuleProblem>{
                                   {"prod", "smtp-host", "smtp-host is required but missing."},
                                   {"prod", "Env", "Env must be one of: dev, prod."},
                                   {"prod", "DB-PASSWORD", "DB-PASSWORD does not match the pattern ^.{8,}$."},
                               }));
    EXPECT_EQ(report.NotChecked, (std::vector<RuleProblem>{
                                     {"prod", "api-off", "disabled, so its value cannot be read."},
                                     {"prod", "api-locked", "no permission to read the value."},
                                     {"dev", "db-password", "disabled, so its value cannot be read."},
                                 }));
    EXPECT_EQ(report.ValuesChecked, 4); // Env, api-main, DB-PASSWORD in prod; env in dev
    EXPECT_FALSE(report.Passed());
    // Only the secrets a value rule constrains are read, and a disabled one is not even tried.
    EXPECT_EQ(prod.readNames, (std::vector<QString>{"Env", "api-main", "api-locked", "DB-PASSWORD"}));
    EXPECT_EQ(dev.readNames, (std::vector<QString>{"env"}));

    // With certificate-backed secrets asked for, the certificate's value is checked as well.
    const auto withCertificates = Await(service->CheckRulesAsync({Ref("prod")}, rules, true));
    EXPECT_EQ(withCertificates.Problems.back(),
              (RuleProblem{"prod", "api-cert", "api-cert does not match the pattern ^key-."}));
    EXPECT_EQ(withCertificates.ValuesChecked, 4);
}

TEST_F(RulesCheckServiceTest, PassesWhenEveryValueWasReadAndSatisfiesItsRule)
{
    auto &vault = world->AddVault("kv");
    vault.Add("db-password", "long enough");
    vault.Add("smtp-host", "mail");
    vault.Add("env", "prod");
    auto service = MakeService();

    const auto report = Await(service->CheckRulesAsync({Ref("kv")}, rules, false));
    EXPECT_TRUE(report.Passed());
    EXPECT_EQ(report.ValuesChecked, 2);

    // No vaults, no rules: nothing to find.
    EXPECT_TRUE(Await(service->CheckRulesAsync({}, rules, false)).Passed());
    EXPECT_TRUE(Await(service->CheckRulesAsync({Ref("kv")}, VaultRules::Empty(), false)).Passed());
}

TEST_F(RulesCheckServiceTest, AVaultThatCannotBeListedOrAValueReadThatFailsOtherwiseFailsTheWholeCheck)
{
    struct Case
    {
        const char *what;
        std::optional<FakeFailure> listFailure;
        std::optional<FakeFailure> readFailure;
        int status;
    };
    const std::vector<Case> cases = {
        {"listing refused", FakeFailure{403, "The user does not have secrets list permission."}, std::nullopt, 403},
        {"secret gone since the listing", std::nullopt, FakeFailure{404, "Secret not found."}, 404},
        {"service failing", std::nullopt, FakeFailure{500, "Internal error."}, 500},
        {"no token", std::nullopt, FakeFailure{FakeFailure::Other, "Sign in to Tarnwick first."}, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        world = std::make_shared<FakeKeyVaultWorld>();
        world->latency = std::chrono::milliseconds(2);
        auto &good = world->AddVault("good");
        for (int i = 0; i < 6; ++i)
            good.Add(QStringLiteral("api-%1").arg(i), "key-x");
        auto &bad = world->AddVault("bad");
        bad.Add("env", "dev");
        bad.listFailure = c.listFailure;
        if (c.readFailure)
            bad.FailReads("env", *c.readFailure);
        auto service = MakeService();

        const auto failure = FailureOf(service->CheckRulesAsync({Ref("good"), Ref("bad")}, rules, false));

        ASSERT_TRUE(failure);
        EXPECT_EQ(StatusOf(failure), c.status);
        // The other vault's check ran to its end before the failure came back.
        EXPECT_EQ(good.readRequests, 6);
        EXPECT_EQ(world->inFlight, 0);
    }
}

TEST_F(RulesCheckServiceTest, ReadsAtMostFourValuesAtOnceInEachVaultWithTheVaultsInParallel)
{
    world->latency = std::chrono::milliseconds(5);
    for (const char *name : {"one", "two", "three"}) {
        auto &vault = world->AddVault(name);
        for (int i = 0; i < 10; ++i)
            vault.Add(QStringLiteral("api-%1").arg(i), "key-x");
    }
    auto service = MakeService();

    const auto report = Await(service->CheckRulesAsync({Ref("one"), Ref("two"), Ref("three")}, rules, false));

    EXPECT_EQ(report.ValuesChecked, 30);
    for (const char *name : {"one", "two", "three"})
        EXPECT_EQ(world->Vault(name).highWater, 4) << name;
    EXPECT_EQ(world->highWater, 12);
}

TEST_F(RulesCheckServiceTest, CancellingStopsTheWaitingReadsAndReturnsEverySlot)
{
    auto &vault = world->AddVault("kv");
    vault.readLatency = std::chrono::seconds(30);
    for (int i = 0; i < 8; ++i)
        vault.Add(QStringLiteral("api-%1").arg(i), "key-x");
    auto service = MakeService();
    std::stop_source stop;
    auto task = service->CheckRulesAsync({Ref("kv")}, rules, false, stop.get_token());
    ASSERT_TRUE(WaitUntil([&] { return vault.inFlight == 4; }));
    stop.request_stop();
    EXPECT_THROW(Await(std::move(task)), Tarnwick::Core::OperationCanceled);
    EXPECT_EQ(vault.readRequests, 4);
    EXPECT_EQ(vault.inFlight, 0);
}

} // namespace
