// The secrets client against the loopback fake vault over real HTTPS.
#include "Tarnwick.Core/Async/WhenAll.h"
#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Vault/KeyVault/SecretClient.h"
#include "fakes/FakeKeyVault.h"
#include "fakes/TestCa.h"
#include "support/StubCredential.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Tarnwick;
using namespace Tarnwick::Vault;
using Testing::Await;
using Testing::FakeKeyVault;
using namespace std::chrono_literals;

namespace {

QCoro::Task<void> RecordWait(std::vector<std::chrono::milliseconds> *waits, std::chrono::milliseconds time,
                             std::stop_token stop)
{
    waits->push_back(time);
    if (stop.stop_requested())
        throw Core::OperationCanceled();
    co_return;
}

template<typename T>
KeyVaultRequestException FailureOf(QCoro::Task<T> task)
{
    try {
        Await(std::move(task));
    } catch (const KeyVaultRequestException &e) {
        return e;
    }
    ADD_FAILURE() << "no request failure";
    return KeyVaultRequestException(-1, {}, {}, QString());
}

class SecretClientTest : public ::testing::Test
{
protected:
    SecretClientTest()
    {
        options.httpClientOptions.trustedRoots = Testing::TestCa::TrustedRoots();
        options.httpClientOptions.timeout = 10s;
        options.challengeCache = std::make_shared<ChallengeCache>();
        // The fakes answer on 127.0.0.1, which no Key Vault resource host can be a parent of.
        options.disableChallengeResourceVerification = true;
        options.delay = [this](std::chrono::milliseconds time, std::stop_token stop) {
            return RecordWait(&waits, time, std::move(stop));
        };
        options.retry.jitter = [] { return 1.0; };
        vault.RequireTokenContaining("https://vault.azure.net/.default:fake-tenant");
    }

    std::unique_ptr<ISecretClient> Client(const FakeKeyVault &target)
    {
        if (!factory)
            factory = MakeSecretClientFactory(credential, options);
        return factory(target.VaultUri());
    }

    std::shared_ptr<Testing::StubCredential> credential = std::make_shared<Testing::StubCredential>();
    std::vector<std::chrono::milliseconds> waits;
    SecretClientOptions options;
    SecretClientFactory factory;
    FakeKeyVault vault;
};

} // namespace

TEST_F(SecretClientTest, WritesReadsListsDeletesAndRecoversWithoutEverPurging)
{
    vault.AddSecret("api", "a1");
    vault.AddManagedSecret("cert", "pfx");
    vault.SetDeleteVisibleAfterPolls(2);
    vault.SetRecoverVisibleAfterPolls(1);

    const auto first = Await(Client(vault)->SetSecretAsync("db", "one", std::nullopt, {}));
    const auto second = Await(Client(vault)->SetSecretAsync("db", "two", QStringLiteral("text/plain"), {}));
    EXPECT_EQ(vault.Versions("db"),
              (std::vector{first.Properties.Version.toStdString(), second.Properties.Version.toStdString()}));
    EXPECT_EQ(vault.ContentType("db", first.Properties.Version.toStdString()), std::nullopt);

    const auto current = Await(Client(vault)->GetSecretAsync("db", {}, {}));
    EXPECT_EQ(current.Value, "two");
    EXPECT_EQ(current.Properties.Version, second.Properties.Version);
    EXPECT_EQ(current.Properties.ContentType.value_or(""), "text/plain");
    EXPECT_EQ(current.Properties.Enabled, std::optional<bool>(true));
    EXPECT_EQ(Await(Client(vault)->GetSecretAsync("db", first.Properties.Version, {})).Value, "one");

    const auto versions = Await(Client(vault)->GetPropertiesOfSecretVersionsAsync("db", {}));
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_LT(*versions[0].CreatedOn, *versions[1].CreatedOn);

    const auto listed = Await(Client(vault)->GetPropertiesOfSecretsAsync({}));
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[1].Name, "cert");
    EXPECT_TRUE(listed[1].Managed);
    EXPECT_FALSE(listed[0].Managed);

    const auto deleted = Await(Client(vault)->DeleteSecretAndWaitAsync("db", {}));
    EXPECT_EQ(waits, (std::vector{2000ms, 2000ms}));
    ASSERT_TRUE(deleted.ScheduledPurgeDate && deleted.DeletedOn);
    EXPECT_EQ(deleted.DeletedOn->secsTo(*deleted.ScheduledPurgeDate), 90 * 24 * 3600);
    const auto bin = Await(Client(vault)->GetDeletedSecretsAsync({}));
    ASSERT_EQ(bin.size(), 1u);
    EXPECT_EQ(bin[0].Properties.Name, "db");
    EXPECT_EQ(bin[0].ScheduledPurgeDate, deleted.ScheduledPurgeDate);
    EXPECT_EQ(FailureOf(Client(vault)->SetSecretAsync("db", "three", std::nullopt, {})).InnerErrorCode(),
              "ObjectIsDeletedButRecoverable");

    waits.clear();
    EXPECT_EQ(Await(Client(vault)->RecoverDeletedSecretAndWaitAsync("db", {})).Name, "db");
    EXPECT_EQ(waits, std::vector{2000ms});
    EXPECT_EQ(Await(Client(vault)->GetSecretAsync("db", {}, {})).Value, "two");

    EXPECT_EQ(vault.ChallengeCount(), 1);
    EXPECT_EQ(vault.PurgeAttempts(), 0);
    for (const auto &request : vault.Requests())
        EXPECT_NE(request.method + request.path, "DELETE/deletedsecrets/db");
}

TEST_F(SecretClientTest, RefusalsCarryStatusCodesAndTheServiceText)
{
    const std::string current = vault.AddSecret("off", "x");
    vault.SetEnabled("off", current, false);
    vault.AddSecret("hidden", "x");
    vault.DenyRead("hidden");
    vault.AddSecret("back", "x");
    vault.Delete("back");
    vault.SetRecoverVisibleAfterPolls(5);
    options.maxWait = 0ms; // the recovery is left pending
    Await(Client(vault)->RecoverDeletedSecretAndWaitAsync("back", {}));

    struct Case
    {
        const char *what;
        QCoro::Task<KeyVaultSecret> (*call)(ISecretClient &);
        int status;
        QString code, inner, text;
    };
    const std::vector<Case> cases = {
        {"disabled", [](ISecretClient &c) { return c.GetSecretAsync("off", {}, {}); }, 403, "Forbidden",
         "SecretDisabled", "Operation get is not allowed on a disabled secret."},
        {"denied", [](ISecretClient &c) { return c.GetSecretAsync("hidden", {}, {}); }, 403, "Forbidden",
         "AccessDenied", "does not have secrets get permission"},
        {"missing", [](ISecretClient &c) { return c.GetSecretAsync("nope", {}, {}); }, 404, "SecretNotFound", "",
         "A secret with (name/id) nope was not found"},
        {"missing version", [](ISecretClient &c) { return c.GetSecretAsync("off", "0123", {}); }, 404, "SecretNotFound",
         "", "(name/id) off/0123"},
        {"being recovered", [](ISecretClient &c) { return c.SetSecretAsync("back", "y", std::nullopt, {}); }, 409,
         "Conflict", "ObjectIsBeingRecovered", "is currently being recovered"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto client = Client(vault);
        const auto failure = FailureOf(c.call(*client));
        EXPECT_EQ(failure.Status(), c.status);
        EXPECT_EQ(failure.ErrorCode(), c.code);
        EXPECT_EQ(failure.InnerErrorCode(), c.inner);
        EXPECT_TRUE(failure.Message().split('\n').first().contains(c.text)) << failure.Message().toStdString();
    }
    EXPECT_TRUE(FailureOf(Client(vault)->GetSecretAsync("off", {}, {})).Message().contains("disabled"));

    vault.SetFirewall(true, "198.51.100.4");
    const auto firewall = FailureOf(Client(vault)->GetPropertiesOfSecretsAsync({}));
    EXPECT_EQ(firewall.InnerErrorCode(), "ForbiddenByFirewall");
    EXPECT_TRUE(firewall.Message().contains("\nClient address: 198.51.100.4\r\n"));

    vault.SetFirewall(false);
    vault.Deny("delete");
    const auto noDelete = FailureOf(Client(vault)->DeleteSecretAndWaitAsync("hidden", {}));
    EXPECT_EQ(noDelete.InnerErrorCode(), "AccessDenied");
    EXPECT_TRUE(noDelete.Message().contains("secrets delete permission"));
    EXPECT_TRUE(vault.Exists("hidden"));
    vault.DenyAll();
    EXPECT_EQ(FailureOf(Client(vault)->GetPropertiesOfSecretsAsync({})).InnerErrorCode(), "AccessDenied");
}

TEST_F(SecretClientTest, ListingPagesByTwentyFiveThroughAnEmptyFirstPage)
{
    for (int i = 0; i < 60; ++i)
        vault.AddSecret(QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')).toStdString(), "v");
    vault.SetEmptyFirstPage(true);
    const auto listed = Await(Client(vault)->GetPropertiesOfSecretsAsync({}));
    ASSERT_EQ(listed.size(), 60u);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(listed[static_cast<std::size_t>(i)].Name, QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')));
    // The challenge, then the empty page and three of 25, 25 and 10.
    EXPECT_EQ(vault.Requests("GET", "/secrets").size(), 5u);
}

TEST_F(SecretClientTest, ClientsOfOneServiceMeetEachVaultsChallengeOnceEvenTogether)
{
    FakeKeyVault other("vault2");
    other.RequireTokenContaining("https://vault.azure.net/.default:fake-tenant");
    for (FakeKeyVault *v : {&vault, &other}) {
        v->AddSecret("db", "x");
        v->SetLatency(30ms);
    }
    std::vector<std::unique_ptr<ISecretClient>> clients;
    std::vector<QCoro::Task<KeyVaultSecret>> reads;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(Client(i % 2 ? other : vault));
        reads.push_back(clients.back()->GetSecretAsync("db", {}, {}));
    }
    EXPECT_EQ(Await(Core::Async::WhenAll(std::move(reads))).size(), 8u);
    EXPECT_EQ(vault.ChallengeCount(), 1);
    EXPECT_EQ(other.ChallengeCount(), 1);
    EXPECT_EQ(vault.RequestCount(), 5u);
    EXPECT_EQ(credential->requests.size(), 1u); // one factory, one credential: one token for both vaults
    EXPECT_GE(vault.MaxInFlight(), 2);
}

TEST_F(SecretClientTest, ThrottlingAndOutagesAreRetriedAndEveryTryIsLogged)
{
    const auto log = Core::DiagnosticLog::TurnOn(QDir(Testing::DataFolder()).filePath(QStringLiteral("logs")));
    ASSERT_TRUE(log);
    vault.AddSecret("db", "x");
    vault.QueueFault(FakeKeyVault::TooManyRequests(1));
    vault.QueueFault(FakeKeyVault::Unavailable());
    vault.QueueFault(FakeKeyVault::TooManyRequests());
    EXPECT_EQ(Await(Client(vault)->GetSecretAsync("db", {}, {})).Value, "x");
    EXPECT_EQ(waits, (std::vector{1000ms, 1600ms, 3200ms}));
    Core::DiagnosticLog::TurnOff();

    QFile file(*log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const QString where = QStringLiteral("[Azure] GET 127.0.0.1/secrets/db ");
    EXPECT_EQ(text.count(where + "401"), 1);
    EXPECT_EQ(text.count(where + "429"), 2);
    EXPECT_EQ(text.count(where + "503"), 1);
    EXPECT_EQ(text.count(where + "200"), 1);
    EXPECT_FALSE(text.contains("\"x\""));
}

TEST_F(SecretClientTest, UnreachableVaultIsARequestFailureWithStatusZeroAfterTheRetries)
{
    FakeKeyVault gone("gone");
    gone.Stop();
    const auto failure = FailureOf(Client(gone)->GetPropertiesOfSecretsAsync({}));
    EXPECT_EQ(failure.Status(), 0);
    EXPECT_FALSE(failure.Message().isEmpty());
    EXPECT_EQ(waits, (std::vector{800ms, 1600ms, 3200ms}));
}

TEST_F(SecretClientTest, ByDefaultALoopbackVaultCannotClaimKeyVaultsResource)
{
    options.disableChallengeResourceVerification = false;
    vault.AddSecret("db", "x");
    EXPECT_EQ(FailureOf(Client(vault)->GetSecretAsync("db", {}, {})).Status(), 401);
    EXPECT_TRUE(credential->requests.empty());
}
