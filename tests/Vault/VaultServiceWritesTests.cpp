// The vault service's writes, deletes and recoveries over the in-process fake client.
#include "VaultServiceFixture.h"

#include "Tarnwick.Vault/KeyVault/SecretClient.h"
#include "fakes/FakeKeyVault.h"
#include "fakes/TestCa.h"
#include "support/StubCredential.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

using namespace Tarnwick;
using namespace Tarnwick::Vault;
using namespace Tarnwick::Testing;
using namespace std::chrono_literals;

namespace {

QDateTime At(int day, int hour = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0), Qt::UTC);
}

class WritesTest : public VaultServiceTest
{
protected:
    std::unique_ptr<VaultService> MakeWriter()
    {
        auto service = MakeService();
        VaultService::WriteRetry retry;
        retry.delay = [this](std::chrono::milliseconds time, std::stop_token) -> QCoro::Task<void> {
            waits.push_back(time);
            co_return;
        };
        service->SetWriteRetry(std::move(retry));
        return service;
    }

    std::vector<std::chrono::milliseconds> waits;
};

SecretWriteResult Written(const VaultReference &vault, const QString &version)
{
    return {vault, SecretWriteOutcome::Written, version, std::nullopt};
}

SecretWriteResult Failed(const VaultReference &vault, const QString &error)
{
    return {vault, SecretWriteOutcome::Failed, std::nullopt, error};
}

} // namespace

// ---- Set ----

TEST_F(WritesTest, SetComparesFirstAndChoosesTheContentTypeOfTheNewVersion)
{
    struct Case
    {
        const char *what;
        FakeSecret current;
        bool readRefused;
        std::optional<FakeFailure> versionsFailure;
        QString value;
        std::optional<QString> contentType;
        SecretWriteOutcome outcome;
        std::optional<QString> writtenContentType; // when written
    };
    const FakeSecret plain{.name = "Db", .value = "same", .contentType = QStringLiteral("text/plain")};
    FakeSecret disabled{.name = "Db",
                        .value = "same",
                        .enabled = false,
                        .contentType = QStringLiteral("old/type"),
                        .version = "v3",
                        .createdOn = At(3)};
    // The newest by creation time is listed in the middle; the first listed loses to it.
    disabled.history = {{"v1", "a", QStringLiteral("first/type"), At(1), {}},
                        {"v2", "b", QStringLiteral("newest/type"), At(9), {}}};
    // clang-format off
    const std::vector<Case> cases{
        {"equal value, no type given: whatever the current type", plain, false, {}, "same", {},
         SecretWriteOutcome::AlreadySame, {}},
        {"equal value and type", plain, false, {}, "same", QStringLiteral("text/plain"),
         SecretWriteOutcome::AlreadySame, {}},
        {"equal value, another type given", plain, false, {}, "same", QStringLiteral("application/json"),
         SecretWriteOutcome::Written, QStringLiteral("application/json")},
        {"types compare exactly", plain, false, {}, "same", QStringLiteral("Text/Plain"), SecretWriteOutcome::Written,
         QStringLiteral("Text/Plain")},
        {"values compare exactly", plain, false, {}, "Same", {}, SecretWriteOutcome::Written,
         QStringLiteral("text/plain")},
        {"new value keeps the current type", plain, false, {}, "new", {}, SecretWriteOutcome::Written,
         QStringLiteral("text/plain")},
        {"new value, given type", plain, false, {}, "new", QStringLiteral(""), SecretWriteOutcome::Written,
         QStringLiteral("")},
        {"disabled current: equal value written, newest version's type", disabled, false, {}, "same", {},
         SecretWriteOutcome::Written, QStringLiteral("newest/type")},
        {"read refused: written with the newest version's type", disabled, true, {}, "same", {},
         SecretWriteOutcome::Written, QStringLiteral("newest/type")},
        {"read refused, versions refused too: no type", disabled, true,
         FakeFailure{403, "Access denied"}, "same", {}, SecretWriteOutcome::Written, std::nullopt},
        {"read refused, given type wins", disabled, true, {}, "same", QStringLiteral("given"),
         SecretWriteOutcome::Written, QStringLiteral("given")},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        world = std::make_shared<FakeKeyVaultWorld>();
        auto &vault = world->AddVault("kv").Add(c.current);
        if (c.readRefused)
            vault.FailReads("db", FakeFailure{403, "Caller is not authorized to get secrets."});
        vault.versionsFailure = c.versionsFailure;
        auto service = MakeWriter();

        const auto results = Await(service->SetSecretAsync({Ref("kv")}, "db", c.value, c.contentType));
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].Outcome, c.outcome);
        EXPECT_EQ(results[0].Vault, Ref("kv"));
        EXPECT_FALSE(results[0].Error);
        const FakeSecret &now = *vault.Find("db");
        EXPECT_EQ(results[0].Version, std::optional<QString>(now.version));
        if (c.outcome == SecretWriteOutcome::AlreadySame) {
            EXPECT_EQ(vault.writeRequests, 0);
            EXPECT_EQ(now.version, c.current.version);
        } else {
            EXPECT_EQ(vault.writeRequests, 1);
            EXPECT_EQ(now.value, c.value);
            EXPECT_EQ(now.contentType, c.writtenContentType);
        }
    }
}

TEST_F(WritesTest, SetCreatesAMissingSecretAndGivesEveryVaultItsOwnResult)
{
    world->AddVault("a").Add({.name = "Db", .value = "old", .contentType = QStringLiteral("text/plain")});
    world->AddVault("b");
    world->AddVault("c")
        .Add("Db", "old")
        .writeFailures.insert(
            "db",
            FakeFailure{403, "  The user does not have secrets set permission.  \r\nStatus: 403 (Forbidden)\nmore"});
    world->AddVault("d").Add("Db", "x").FailReads("db", FakeFailure{500, "Internal error.\nStatus: 500"});
    world->latency = 1ms;
    auto service = MakeWriter();

    const auto results =
        Await(service->SetSecretAsync({Ref("a"), Ref("b"), Ref("c"), Ref("d")}, "Db", "new", std::nullopt));
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0], Written(Ref("a"), "w1"));
    EXPECT_EQ(world->Vault("a").Find("Db")->contentType, std::optional<QString>("text/plain"));
    EXPECT_EQ(results[1], Written(Ref("b"), "w1"));
    EXPECT_EQ(world->Vault("b").Find("Db")->contentType, std::nullopt);
    EXPECT_EQ(results[2], Failed(Ref("c"), "The user does not have secrets set permission."));
    EXPECT_EQ(results[3], Failed(Ref("d"), "Internal error."));
    EXPECT_EQ(world->Vault("d").writeRequests, 0); // a failed read writes nothing

    EXPECT_TRUE(Await(service->SetSecretAsync({}, "Db", "x", std::nullopt)).empty());
    EXPECT_EQ(world->clientsMade, 4);
}

TEST_F(WritesTest, AFailureThatIsNotKeyVaultsFailsTheWholeWriteOnceEveryVaultHasEnded)
{
    world->latency = 2ms;
    world->AddVault("a").FailReads("db", FakeFailure{FakeFailure::Other, "Sign in to Tarnwick first."});
    world->AddVault("b").Add("db", "old");
    auto service = MakeWriter();

    EXPECT_THROW(Await(service->SetSecretAsync({Ref("a"), Ref("b")}, "db", "new", std::nullopt)), Core::Error);
    EXPECT_EQ(world->inFlight, 0);
    EXPECT_EQ(world->Vault("b").Find("db")->value, "new");

    world->Vault("b").deleteFailure = FakeFailure{FakeFailure::Other, "Sign in to Tarnwick first."};
    world->AddVault("c").Add("db", "x");
    EXPECT_THROW(Await(service->DeleteSecretAsync({Ref("b"), Ref("c")}, "db")), Core::Error);
    EXPECT_EQ(world->inFlight, 0);
    EXPECT_NE(world->Vault("c").FindDeleted("db"), nullptr);
}

// ---- Add ----

TEST_F(WritesTest, AddWritesOnlyWhereTheNameIsFree)
{
    world->AddVault("free");
    world->AddVault("taken").Add({.name = "Api", .value = "x", .enabled = false});
    world->AddVault("gone").AddDeleted("api", "old");
    world->AddVault("hidden").versionsFailure = FakeFailure{403, "No list permission.\nStatus: 403"};
    world->AddVault("blank");
    auto service = MakeWriter();

    const auto results = Await(service->AddSecretAsync({Ref("free"), Ref("taken"), Ref("gone"), Ref("hidden")}, "Api",
                                                       "secret", QStringLiteral("  text/plain "), false));
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0], (SecretAddResult{Ref("free"), SecretAddOutcome::Added, "w1", std::nullopt}));
    EXPECT_EQ(world->Vault("free").Find("Api")->contentType, std::optional<QString>("text/plain"));
    EXPECT_EQ(results[1], (SecretAddResult{Ref("taken"), SecretAddOutcome::AlreadyExists, std::nullopt, std::nullopt}));
    EXPECT_EQ(world->Vault("taken").writeRequests, 0);
    EXPECT_EQ(
        results[2],
        (SecretAddResult{Ref("gone"), SecretAddOutcome::Deleted, std::nullopt,
                         "A deleted secret named Api is waiting to be purged. Recover it to save the new value."}));
    EXPECT_EQ(world->Vault("gone").recoverRequests, 0);
    EXPECT_EQ(results[3],
              (SecretAddResult{Ref("hidden"), SecretAddOutcome::Failed, std::nullopt, "No list permission."}));
    EXPECT_EQ(world->Vault("hidden").writeRequests, 0);

    Await(service->AddSecretAsync({Ref("blank")}, "Api", "secret", QStringLiteral("   "), false));
    EXPECT_EQ(world->Vault("blank").Find("Api")->contentType, std::nullopt);
    EXPECT_TRUE(Await(service->AddSecretAsync({}, "Api", "x", std::nullopt, false)).empty());
}

TEST_F(WritesTest, AddWithRecoveryRecoversThenSets)
{
    world->AddVault("new-value").AddDeleted("Api", "old");
    world->AddVault("same-value").AddDeleted("Api", "secret");
    world->AddVault("no-recover").AddDeleted("Api", "old").recoverFailure =
        FakeFailure{403, "No recover permission.\nStatus: 403"};
    world->AddVault("no-write").AddDeleted("Api", "old").writeFailures.insert("api", FakeFailure{403, "No set.\nx"});
    auto service = MakeWriter();

    const auto results =
        Await(service->AddSecretAsync({Ref("new-value"), Ref("same-value"), Ref("no-recover"), Ref("no-write")}, "Api",
                                      "secret", std::nullopt, true));
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0], (SecretAddResult{Ref("new-value"), SecretAddOutcome::Recovered, "w1", std::nullopt}));
    EXPECT_EQ(world->Vault("new-value").Find("Api")->value, "secret");
    EXPECT_EQ(results[1], (SecretAddResult{Ref("same-value"), SecretAddOutcome::Recovered, "v1", std::nullopt}));
    EXPECT_EQ(world->Vault("same-value").writeRequests, 1); // only the add's attempt that met the deleted secret
    EXPECT_EQ(results[2], (SecretAddResult{Ref("no-recover"), SecretAddOutcome::Failed, std::nullopt,
                                           "Not recovered: No recover permission."}));
    EXPECT_EQ(results[3], (SecretAddResult{Ref("no-write"), SecretAddOutcome::Failed, std::nullopt,
                                           "Recovered, but the new value was not saved: No set."}));
    EXPECT_NE(world->Vault("no-write").Find("Api"), nullptr);
    EXPECT_TRUE(waits.empty());
}

TEST_F(WritesTest, AWriteRightAfterARecoveryIsTriedAgainWhileKeyVaultFinishesIt)
{
    world->AddVault("soon").AddDeleted("Api", "old").conflictsAfterRecover = 2;
    auto service = MakeWriter();
    const auto soon = Await(service->AddSecretAsync({Ref("soon")}, "Api", "secret", std::nullopt, true));
    EXPECT_EQ(soon[0], (SecretAddResult{Ref("soon"), SecretAddOutcome::Recovered, "w1", std::nullopt}));
    EXPECT_EQ(waits, (std::vector{2000ms, 2000ms}));

    waits.clear();
    world->AddVault("never").AddDeleted("Api", "old").conflictsAfterRecover = 100;
    const auto never = Await(service->AddSecretAsync({Ref("never")}, "Api", "secret", std::nullopt, true));
    EXPECT_EQ(never[0], (SecretAddResult{Ref("never"), SecretAddOutcome::Failed, std::nullopt,
                                         "Recovered, but the new value was not saved: Secret Api is currently being "
                                         "recovered."}));
    EXPECT_EQ(waits, (std::vector{2000ms, 2000ms, 2000ms}));
    EXPECT_EQ(world->Vault("never").writeRequests, 1 + 4); // the add's own try, then the first and three retries
}

// ---- Copy and sync ----

TEST_F(WritesTest, CopyTakesValueAndContentTypeExactlyFromTheSource)
{
    world->AddVault("src").Add("Db", "value"); // no content type
    world->AddVault("typed").Add({.name = "Db", .value = "other", .contentType = QStringLiteral("text/plain")});
    world->AddVault("same-value").Add({.name = "Db", .value = "value", .contentType = QStringLiteral("text/plain")});
    world->AddVault("same").Add("db", "value");
    world->AddVault("empty");
    auto service = MakeWriter();

    const auto results =
        Await(service->CopySecretAsync(Ref("src"), {Ref("typed"), Ref("same-value"), Ref("same"), Ref("empty")}, "Db"));
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0], Written(Ref("typed"), "w1"));
    EXPECT_EQ(world->Vault("typed").Find("Db")->contentType, std::nullopt);
    EXPECT_EQ(results[1], Written(Ref("same-value"), "w1"));
    EXPECT_EQ(results[2], (SecretWriteResult{Ref("same"), SecretWriteOutcome::AlreadySame, "v1", std::nullopt}));
    EXPECT_EQ(results[3], Written(Ref("empty"), "w1"));
    EXPECT_EQ(world->Vault("empty").Find("Db")->value, "value");

    EXPECT_TRUE(Await(service->CopySecretAsync(Ref("src"), {}, "Db")).empty());
    EXPECT_EQ(world->Vault("src").readRequests, 2);
    EXPECT_EQ(StatusOf(FailureOf(service->CopySecretAsync(Ref("src"), {Ref("empty")}, "Nope"))), 404);
    EXPECT_EQ(world->Vault("empty").writeRequests, 1);
}

// A certificate's secret holds its private key: it never lands elsewhere as a plain secret, and
// one is never written over, not even with an equal value. Copy and sync say so for each target.
TEST_F(WritesTest, CopyAndSyncNeverTakeNorWriteOverACertificatesSecret)
{
    struct Case
    {
        const char *what;
        FakeSecret source;
        std::optional<FakeSecret> target;
        bool targetReadRefused;
        std::optional<QString> error; // none: written
    };
    const auto secret = [](const char *value, std::optional<QString> contentType, bool managed = false) {
        return FakeSecret{.name = "tls-cert", .value = value, .contentType = contentType, .managed = managed};
    };
    const QString notCopied = "tls-cert belongs to a certificate in src; it is not copied.";
    const QString notWrittenOver = "tls-cert belongs to a certificate in dst; it is not written over.";
    // clang-format off
    const std::vector<Case> cases{
        {"managed source", secret("key", QStringLiteral("application/x-pkcs12"), true), {}, false, notCopied},
        {"managed source without a content type", secret("key", {}, true), {}, false, notCopied},
        {"PKCS#12 source in capitals", secret("key", QStringLiteral("APPLICATION/X-PKCS12")), {}, false, notCopied},
        {"PEM source", secret("key", QStringLiteral("Application/x-pem-file")), {}, false, notCopied},
        {"managed target with the same value", secret("key", {}), secret("key", {}, true), false, notWrittenOver},
        {"PEM target", secret("new", {}), secret("old", QStringLiteral("application/x-pem-file")), false,
         notWrittenOver},
        {"certificate target whose value may not be read", secret("new", {}),
         secret("old", QStringLiteral("application/x-pkcs12"), true), true, notWrittenOver},
        {"plain target whose value may not be read", secret("new", {}), secret("old", QStringLiteral("text/plain")),
         true, {}},
        {"another content type is plain", secret("new", QStringLiteral("application/x-pkcs12+json")),
         secret("old", QStringLiteral("application/pem")), false, {}},
    };
    // clang-format on
    for (const bool sync : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(sync ? "sync: " : "copy: ") + c.what);
            world = std::make_shared<FakeKeyVaultWorld>();
            world->AddVault("src").Add(c.source);
            auto &target = world->AddVault("dst");
            if (c.target)
                target.Add(*c.target);
            if (c.targetReadRefused)
                target.FailReads("tls-cert", FakeFailure{403, "Caller is not authorized to get secrets."});
            auto service = MakeWriter();

            const auto results =
                sync ? Await(service->SyncSecretsAsync(Ref("src"), {Ref("dst")}, {"tls-cert"}))[0].Results
                     : Await(service->CopySecretAsync(Ref("src"), {Ref("dst")}, "tls-cert"));
            ASSERT_EQ(results.size(), 1u);
            if (c.error) {
                EXPECT_EQ(results[0], Failed(Ref("dst"), *c.error));
                EXPECT_EQ(target.writeRequests, 0);
            } else {
                EXPECT_EQ(results[0], Written(Ref("dst"), "w1"));
                EXPECT_EQ(target.Find("tls-cert")->value, c.source.value);
            }
        }
    }
}

TEST_F(WritesTest, SyncCopiesEachDistinctNameFourAtATime)
{
    world->latency = 2ms;
    auto &source = world->AddVault("src");
    for (int i = 0; i < 7; ++i)
        source.Add(QStringLiteral("N%1").arg(i), QStringLiteral("v%1").arg(i));
    source.Add("Db-Password", "pw").FailReads("broken", FakeFailure{403, "Forbidden read.\nStatus: 403"});
    world->AddVault("t1");
    world->AddVault("t2").Add("db-password", "pw");
    auto service = MakeWriter();

    std::vector<QString> names{"Db-Password", "db-password", "Missing", "broken"};
    for (int i = 0; i < 7; ++i)
        names.push_back(QStringLiteral("N%1").arg(i));
    const auto results = Await(service->SyncSecretsAsync(Ref("src"), {Ref("t1"), Ref("t2")}, names));
    ASSERT_EQ(results.size(), 10u);
    EXPECT_EQ(results[0].SecretName, "Db-Password");
    EXPECT_EQ(results[0].Results,
              (std::vector{Written(Ref("t1"), world->Vault("t1").Find("Db-Password")->version),
                           SecretWriteResult{Ref("t2"), SecretWriteOutcome::AlreadySame, "v1", std::nullopt}}));
    EXPECT_EQ(results[1].SecretName, "Missing");
    EXPECT_EQ(results[1].Results, (std::vector{Failed(Ref("t1"), "Missing was not found in src."),
                                               Failed(Ref("t2"), "Missing was not found in src.")}));
    EXPECT_EQ(results[2].Results,
              (std::vector{Failed(Ref("t1"), "Forbidden read."), Failed(Ref("t2"), "Forbidden read.")}));
    EXPECT_EQ(results[9].SecretName, "N6");
    EXPECT_EQ(world->Vault("t2").Find("N6")->value, "v6");
    EXPECT_EQ(source.highWater, VaultService::NamesPerSync);
    EXPECT_EQ(source.readRequests, 10);

    const int before = world->TotalRequests();
    EXPECT_TRUE(Await(service->SyncSecretsAsync(Ref("src"), {Ref("t1")}, {})).empty());
    EXPECT_EQ(world->TotalRequests(), before);
}

TEST_F(WritesTest, ACancelledSyncEndsAsCancelledWithNothingLeftRunning)
{
    world->latency = 5ms;
    auto &source = world->AddVault("src");
    for (const char *name : {"a", "b", "c", "d", "e", "f"})
        source.Add(name, "1");
    world->AddVault("t");
    auto service = MakeWriter();

    std::stop_source cancel;
    auto sync = service->SyncSecretsAsync(Ref("src"), {Ref("t")}, {"a", "b", "c", "d", "e", "f"}, cancel.get_token());
    cancel.request_stop();
    EXPECT_THROW(Await(std::move(sync)), Core::OperationCanceled);
    EXPECT_EQ(world->inFlight, 0);
    EXPECT_EQ(source.readRequests, VaultService::NamesPerSync); // the others never passed the gate
    EXPECT_EQ(world->Vault("t").writeRequests, 0);
}

// ---- Roll back ----

TEST_F(WritesTest, RollbackWritesTheOlderVersionExactly)
{
    FakeSecret db{.name = "Db", .value = "now", .contentType = QStringLiteral("text/plain"), .version = "v3"};
    db.history = {{"v1", "first", std::nullopt, At(1), {}}, {"v2", "now", QStringLiteral("text/plain"), At(2), {}}};
    world->AddVault("kv").Add(db);
    auto service = MakeWriter();

    EXPECT_EQ(Await(service->RollbackSecretAsync(Ref("kv"), "Db", "v2")),
              (SecretWriteResult{Ref("kv"), SecretWriteOutcome::AlreadySame, "v3", std::nullopt}));
    EXPECT_EQ(Await(service->RollbackSecretAsync(Ref("kv"), "Db", "v1")), Written(Ref("kv"), "w1"));
    EXPECT_EQ(world->Vault("kv").Find("Db")->value, "first");
    EXPECT_EQ(world->Vault("kv").Find("Db")->contentType, std::nullopt);
    EXPECT_EQ(Await(service->RollbackSecretAsync(Ref("kv"), "Db", "v9")),
              Failed(Ref("kv"), "Version v9 of Db was not found."));

    const int before = world->TotalRequests();
    EXPECT_THROW(Await(service->RollbackSecretAsync(Ref("kv"), "Db", "  ")), std::invalid_argument);
    EXPECT_EQ(world->TotalRequests(), before);
}

// ---- Delete and recover ----

TEST_F(WritesTest, DeleteAndRecoverGiveOneOutcomePerVault)
{
    world->AddVault("has").Add("Db", "x");
    world->AddVault("lacks");
    world->AddVault("denied").Add("Db", "x").deleteFailure =
        FakeFailure{403, "The user does not have secrets delete permission.\r\nStatus: 403 (Forbidden)"};
    auto service = MakeWriter();

    const auto deleted = Await(service->DeleteSecretAsync({Ref("has"), Ref("lacks"), Ref("denied")}, "Db"));
    ASSERT_EQ(deleted.size(), 3u);
    EXPECT_EQ(deleted[0],
              (SecretDeleteResult{Ref("has"), SecretDeleteOutcome::Deleted,
                                  world->Vault("has").FindDeleted("Db")->scheduledPurgeDate, std::nullopt}));
    EXPECT_TRUE(deleted[0].ScheduledPurgeDate);
    EXPECT_EQ(deleted[1],
              (SecretDeleteResult{Ref("lacks"), SecretDeleteOutcome::NotFound, std::nullopt, std::nullopt}));
    EXPECT_EQ(deleted[2], (SecretDeleteResult{Ref("denied"), SecretDeleteOutcome::Failed, std::nullopt,
                                              "The user does not have secrets delete permission."}));

    world->Vault("denied").recoverFailure = FakeFailure{403, "No recover permission.\nStatus: 403"};
    const auto recovered = Await(service->RecoverSecretAsync({Ref("has"), Ref("lacks"), Ref("denied")}, "Db"));
    EXPECT_EQ(recovered, (std::vector<SecretRecoverResult>{
                             {Ref("has"), SecretRecoverOutcome::Recovered, std::nullopt},
                             {Ref("lacks"), SecretRecoverOutcome::NotDeleted, std::nullopt},
                             {Ref("denied"), SecretRecoverOutcome::Failed, "No recover permission."}}));
    EXPECT_EQ(world->Vault("has").Find("Db")->value, "x");
    EXPECT_EQ(Await(service->RecoverSecretAsync({Ref("has")}, "Db"))[0].Outcome, SecretRecoverOutcome::NotDeleted);

    const int before = world->TotalRequests();
    EXPECT_TRUE(Await(service->DeleteSecretAsync({}, "Db")).empty());
    EXPECT_TRUE(Await(service->RecoverSecretAsync({}, "Db")).empty());
    EXPECT_EQ(world->TotalRequests(), before);
}

TEST_F(WritesTest, DeletedSecretsAreSortedByNameAndAListingFailureFailsTheCall)
{
    auto &vault = world->AddVault("kv").AddDeleted("b", "1").AddDeleted("A", "2").AddDeleted("c", "3");
    vault.deleted[1].secret.managed = true; // certificate-backed ones are listed too
    auto service = MakeWriter();

    const auto deleted = Await(service->GetDeletedSecretsAsync(Ref("kv").VaultUri));
    ASSERT_EQ(deleted.size(), 3u);
    EXPECT_EQ(deleted[0], (DeletedSecretInfo{"A", vault.deleted[1].deletedOn, vault.deleted[1].scheduledPurgeDate}));
    EXPECT_EQ(deleted[1].Name, "b");
    EXPECT_EQ(deleted[2].Name, "c");

    vault.deletedListFailure = FakeFailure{403, "No list permission."};
    EXPECT_EQ(StatusOf(FailureOf(service->GetDeletedSecretsAsync(Ref("kv").VaultUri))), 403);
}

// ---- End to end: the service over the real secrets client and the loopback fake vault ----

namespace {

QCoro::Task<void> Record(std::vector<std::chrono::milliseconds> *waits, std::chrono::milliseconds time,
                         std::stop_token stop)
{
    waits->push_back(time);
    if (stop.stop_requested())
        throw Core::OperationCanceled();
    co_return;
}

class WritesEndToEndTest : public ::testing::Test
{
protected:
    WritesEndToEndTest()
    {
        options.httpClientOptions.trustedRoots = TestCa::TrustedRoots();
        options.httpClientOptions.timeout = 10s;
        options.challengeCache = std::make_shared<ChallengeCache>();
        // The fakes answer on 127.0.0.1, which no Key Vault resource host can be a parent of.
        options.disableChallengeResourceVerification = true;
        options.delay = [this](std::chrono::milliseconds time, std::stop_token stop) {
            return Record(&clientWaits, time, std::move(stop));
        };
        options.retry.jitter = [] { return 1.0; };
    }

    std::unique_ptr<VaultService> MakeService()
    {
        auto service = std::make_unique<VaultService>(MakeSecretClientFactory(credential, options),
                                                      std::make_shared<StubResourceGraph>());
        VaultService::WriteRetry retry;
        retry.delay = [this](std::chrono::milliseconds time, std::stop_token stop) {
            return Record(&serviceWaits, time, std::move(stop));
        };
        service->SetWriteRetry(std::move(retry));
        return service;
    }

    static VaultReference Ref(const FakeKeyVault &vault)
    {
        return {QString::fromStdString(vault.Name()), vault.VaultUri()};
    }

    std::shared_ptr<StubCredential> credential = std::make_shared<StubCredential>();
    SecretClientOptions options;
    std::vector<std::chrono::milliseconds> clientWaits;
    std::vector<std::chrono::milliseconds> serviceWaits;
    FakeKeyVault a{"vault-a"};
    FakeKeyVault b{"vault-b"};
};

} // namespace

TEST_F(WritesEndToEndTest, WritesSendOnlyValueAndContentTypeAndNothingIsEverPurged)
{
    a.AddSecret("db", "one", std::string("text/plain"));
    a.SetDeleteVisibleAfterPolls(1);
    b.SetRecoverVisibleAfterPolls(1);
    auto service = MakeService();

    const auto set = Await(service->SetSecretAsync({Ref(a), Ref(b)}, "db", "two", std::nullopt));
    EXPECT_EQ(set[0].Outcome, SecretWriteOutcome::Written);
    EXPECT_EQ(set[0].Version, QString::fromStdString(a.Versions("db").back()));
    EXPECT_EQ(a.ContentType("db"), std::optional<std::string>("text/plain"));
    EXPECT_EQ(set[1].Outcome, SecretWriteOutcome::Written);
    EXPECT_EQ(b.ContentType("db"), std::nullopt);

    const auto copied = Await(service->CopySecretAsync(Ref(a), {Ref(b)}, "db"));
    EXPECT_EQ(copied[0].Outcome, SecretWriteOutcome::Written); // same value, but the type differed
    EXPECT_EQ(b.ContentType("db"), std::optional<std::string>("text/plain"));
    EXPECT_EQ(Await(service->SetSecretAsync({Ref(b)}, "db", "two", std::nullopt))[0].Outcome,
              SecretWriteOutcome::AlreadySame);

    const auto deleted = Await(service->DeleteSecretAsync({Ref(a), Ref(b)}, "db"));
    EXPECT_EQ(deleted[0].Outcome, SecretDeleteOutcome::Deleted);
    EXPECT_TRUE(deleted[0].ScheduledPurgeDate);
    EXPECT_TRUE(a.IsDeleted("db") && b.IsDeleted("db"));
    ASSERT_EQ(Await(service->GetDeletedSecretsAsync(a.VaultUri())).size(), 1u);
    EXPECT_EQ(Await(service->GetDeletedSecretsAsync(a.VaultUri()))[0].ScheduledPurgeDate,
              deleted[0].ScheduledPurgeDate);

    EXPECT_EQ(Await(service->AddSecretAsync({Ref(a)}, "db", "three", std::nullopt, false))[0].Outcome,
              SecretAddOutcome::Deleted);
    const auto added = Await(service->AddSecretAsync({Ref(a), Ref(b)}, "db", "three", std::nullopt, true));
    EXPECT_EQ(added[0].Outcome, SecretAddOutcome::Recovered);
    EXPECT_EQ(added[1].Outcome, SecretAddOutcome::Recovered);
    EXPECT_EQ(a.CurrentValue("db"), std::optional<std::string>("three"));
    EXPECT_EQ(b.CurrentValue("db"), std::optional<std::string>("three"));
    EXPECT_EQ(Await(service->RecoverSecretAsync({Ref(a)}, "db"))[0].Outcome, SecretRecoverOutcome::NotDeleted);
    EXPECT_TRUE(serviceWaits.empty());

    for (const FakeKeyVault *vault : {&a, &b}) {
        EXPECT_EQ(vault->PurgeAttempts(), 0);
        for (const auto &request : vault->Requests()) {
            if (request.method != "PUT")
                continue;
            const auto body = nlohmann::json::parse(request.body);
            for (const auto &[key, value] : body.items())
                EXPECT_TRUE(key == "value" || key == "contentType") << key;
        }
    }
}

TEST_F(WritesEndToEndTest, ACertificatesSecretIsNeitherCopiedNorWrittenOver)
{
    a.AddManagedSecret("tls-cert", "private-key");
    b.AddSecret("tls-cert", "plain");
    b.AddManagedSecret("api-cert", "other-key");
    a.AddSecret("api-cert", "plain");
    auto service = MakeService();

    const auto copied = Await(service->CopySecretAsync(Ref(a), {Ref(b)}, "tls-cert"));
    EXPECT_EQ(copied,
              (std::vector<SecretWriteResult>{{Ref(b), SecretWriteOutcome::Failed, std::nullopt,
                                               "tls-cert belongs to a certificate in vault-a; it is not copied."}}));
    const auto synced = Await(service->SyncSecretsAsync(Ref(a), {Ref(b)}, {"tls-cert", "api-cert"}));
    ASSERT_EQ(synced.size(), 2u);
    EXPECT_EQ(synced[0].Results, copied);
    EXPECT_EQ(synced[1].Results, (std::vector<SecretWriteResult>{
                                     {Ref(b), SecretWriteOutcome::Failed, std::nullopt,
                                      "api-cert belongs to a certificate in vault-b; it is not written over."}}));
    EXPECT_EQ(b.CurrentValue("tls-cert"), std::optional<std::string>("plain"));
    EXPECT_EQ(b.CurrentValue("api-cert"), std::optional<std::string>("other-key"));
    for (const auto &request : b.Requests())
        EXPECT_NE(request.method, "PUT") << request.path;
}

TEST_F(WritesEndToEndTest, PastTheWaitBoundTheServiceReportsWhatItKnows)
{
    a.AddSecret("db", "one");
    a.SetDeleteVisibleAfterPolls(50);
    options.maxWait = 2s; // two polls, then the client answers what it has
    auto service = MakeService();

    // The delete was accepted with a purge date: that is the outcome, though the wait ran out.
    const auto deleted = Await(service->DeleteSecretAsync({Ref(a)}, "db"));
    EXPECT_EQ(deleted[0].Outcome, SecretDeleteOutcome::Deleted);
    EXPECT_TRUE(deleted[0].ScheduledPurgeDate);
    EXPECT_EQ(clientWaits, std::vector{2000ms});

    // The recovery outlasts the client's wait; the write after it meets 409 until it shows.
    b.AddSecret("api", "old");
    b.Delete("api");
    b.SetRecoverVisibleAfterPolls(4);
    const auto added = Await(service->AddSecretAsync({Ref(b)}, "api", "new", std::nullopt, true));
    EXPECT_EQ(added[0].Outcome, SecretAddOutcome::Recovered);
    EXPECT_EQ(added[0].Version, QString::fromStdString(b.Versions("api").back()));
    EXPECT_EQ(b.CurrentValue("api"), std::optional<std::string>("new"));
    EXPECT_EQ(serviceWaits, std::vector{2000ms});
    EXPECT_EQ(a.PurgeAttempts() + b.PurgeAttempts(), 0);
}
