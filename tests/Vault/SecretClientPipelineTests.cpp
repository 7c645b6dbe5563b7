// The client's request steps (challenge, retry, paging, failures, waits) against a scripted
// transport, so every request and every wait is exact.
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Http/HttpErrors.h"
#include "Tarnwick.Core/Identity/TokenCache.h"
#include "Tarnwick.Vault/KeyVault/SecretClient.h"
#include "support/ScriptedTransport.h"
#include "support/StubCredential.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <stop_token>

using namespace Tarnwick;
using namespace Tarnwick::Vault;
using Core::Http::HttpHeaders;
using Testing::Await;
using namespace std::chrono_literals;

namespace {

const QByteArray Challenge =
    R"(Bearer authorization="https://login.microsoftonline.com/tid", resource="https://vault.azure.net")";
const QUrl VaultUrl(QStringLiteral("https://myvault.vault.azure.net/"));

QCoro::Task<void> RecordWait(std::vector<std::chrono::milliseconds> *waits, std::chrono::milliseconds time,
                             std::stop_token stop)
{
    waits->push_back(time);
    if (stop.stop_requested())
        throw Core::OperationCanceled();
    co_return;
}

QByteArray Bundle(const QString &name, const QString &version, const QString &value)
{
    return QStringLiteral(R"({"value":"%3","id":"https://myvault.vault.azure.net/secrets/%1/%2",)"
                          R"("attributes":{"enabled":true,"created":1700000000,"updated":1700000001}})")
        .arg(name, version, value)
        .toUtf8();
}

class SecretClientPipelineTest : public ::testing::Test
{
protected:
    SecretClientPipelineTest()
    {
        options.transport = transport;
        options.challengeCache = cache;
        options.delay = [this](std::chrono::milliseconds time, std::stop_token stop) {
            return RecordWait(&waits, time, std::move(stop));
        };
        options.retry.jitter = [] { return 1.0; };
    }

    // The vault's challenge already learnt, for tests about what follows it.
    void KnowChallenge(const QUrl &vault = VaultUrl) { cache->Store(vault, *KeyVaultChallenge::Parse(Challenge)); }

    std::unique_ptr<SecretClient> Client(const QUrl &vault = VaultUrl)
    {
        return std::make_unique<SecretClient>(vault, credential, options);
    }

    std::shared_ptr<Testing::ScriptedTransport> transport = std::make_shared<Testing::ScriptedTransport>();
    std::shared_ptr<Testing::StubCredential> credential = std::make_shared<Testing::StubCredential>();
    std::shared_ptr<ChallengeCache> cache = std::make_shared<ChallengeCache>();
    std::vector<std::chrono::milliseconds> waits;
    SecretClientOptions options;
};

} // namespace

TEST(KeyVaultChallengeTest, ReadsScopeAndTenantFromEitherForm)
{
    struct Case
    {
        const char *header;
        std::optional<QStringList> scopes;
        QString tenant;
    };
    const std::vector<Case> cases = {
        {R"(Bearer authorization="https://login.microsoftonline.com/tid", resource="https://vault.azure.net")",
         QStringList{"https://vault.azure.net/.default"}, "tid"},
        {R"(Bearer authorization_uri="https://login.windows.net/t2/oauth2/authorize", scope="https://vault.azure.net/.default")",
         QStringList{"https://vault.azure.net/.default"}, "t2"},
        {R"(bearer resource=https://vault.azure.net/, authorization=https://login.microsoftonline.com/t3)",
         QStringList{"https://vault.azure.net/.default"}, "t3"},
        {R"(Bearer resource="https://vault.azure.net")", QStringList{"https://vault.azure.net/.default"}, ""},
        {R"(Bearer authorization="https://login.microsoftonline.com/tid")", std::nullopt, ""},
        // One token is for one scope.
        {R"(Bearer authorization="https://login.microsoftonline.com/tid", scope="https://vault.azure.net/.default https://graph.microsoft.com/.default")",
         std::nullopt, ""},
        {R"(Basic realm="vault")", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header);
        const auto challenge = KeyVaultChallenge::Parse(c.header);
        ASSERT_EQ(challenge.has_value(), c.scopes.has_value());
        if (challenge) {
            EXPECT_EQ(challenge->Scopes, *c.scopes);
            EXPECT_EQ(challenge->TenantId, c.tenant);
            EXPECT_EQ(challenge->Resource.host(), QStringLiteral("vault.azure.net"));
        }
    }
}

TEST(KeyVaultChallengeTest, VaultHostMustLieBelowTheResourceOnADotBoundary)
{
    const QUrl resource(QStringLiteral("https://vault.azure.net"));
    const std::vector<std::pair<const char *, bool>> cases = {
        {"https://myvault.vault.azure.net/", true},
        {"https://MyVault.Vault.Azure.Net/", true},
        {"https://evilvault.azure.net/", false},
        {"https://vault.azure.net/", false},
        {"https://myvault.vault.azure.net.evil.example/", false},
    };
    for (const auto &[host, matches] : cases) {
        SCOPED_TRACE(host);
        EXPECT_EQ(KeyVaultChallenge::HostMatches(QUrl(QString::fromLatin1(host)), resource), matches);
    }
    EXPECT_FALSE(KeyVaultChallenge::HostMatches(QUrl("https://myvault.vault.azure.net/"), QUrl()));
}

TEST_F(SecretClientPipelineTest, FirstRequestGoesBodylessForTheChallengeThenWithTokenAndBody)
{
    transport->Then(401, {}, {{"WWW-Authenticate", Challenge}});
    transport->Then(200, Bundle("db", "v2", "hunter2"));

    const auto secret = Await(Client()->SetSecretAsync("db", "hunter2", QStringLiteral("text/plain"), {}));
    EXPECT_EQ(secret.Properties.Name, "db");
    EXPECT_EQ(secret.Properties.Version, "v2");

    const auto &sent = transport->Requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "PUT");
    EXPECT_TRUE(sent[0].body.isEmpty());
    EXPECT_FALSE(sent[0].Header("Authorization"));
    EXPECT_EQ(sent[1].url.toString(), "https://myvault.vault.azure.net/secrets/db?api-version=2025-07-01");
    EXPECT_EQ(sent[1].Header("Authorization").value_or(""), "Bearer stub-token:https://vault.azure.net/.default:tid");
    EXPECT_EQ(sent[1].body, R"({"contentType":"text/plain","value":"hunter2"})");
    ASSERT_EQ(credential->requests.size(), 1u);
    EXPECT_EQ(credential->requests[0], (Core::TokenRequestContext{{"https://vault.azure.net/.default"}, "tid"}));

    // Another client of the same service goes straight to the point.
    transport->Then(200, Bundle("db", "v2", "hunter2"));
    Await(Client()->GetSecretAsync("db", {}, {}));
    ASSERT_EQ(transport->Requests().size(), 3u);
    EXPECT_TRUE(transport->Requests()[2].Header("Authorization"));
}

TEST_F(SecretClientPipelineTest, TokenRefusedLaterLearnsTheChallengeAgainOnce)
{
    KnowChallenge();
    const QByteArray other =
        R"(Bearer authorization="https://login.microsoftonline.com/other", resource="https://vault.azure.net")";
    transport->Then(401, {}, {{"WWW-Authenticate", other}});
    transport->Then(200, Bundle("db", "v1", "x"));
    Await(Client()->GetSecretAsync("db", {}, {}));
    ASSERT_EQ(credential->requests.size(), 2u);
    EXPECT_EQ(credential->requests[1].TenantId, "other");
    EXPECT_EQ(cache->Find(VaultUrl)->TenantId, "other");

    // A second refusal is the answer.
    transport->Then(401, {}, {{"WWW-Authenticate", other}});
    transport->Then(401, {}, {{"WWW-Authenticate", other}});
    try {
        Await(Client()->GetSecretAsync("db", {}, {}));
        ADD_FAILURE() << "no failure";
    } catch (const KeyVaultRequestException &e) {
        EXPECT_EQ(e.Status(), 401);
    }
    EXPECT_EQ(transport->Remaining(), 0u);
}

// Hands out a new token on each request, as a sign-in service would after a refusal.
class NumberingCredential final : public Core::TokenCredential
{
public:
    QCoro::Task<Core::AccessToken> GetTokenAsync(Core::TokenRequestContext, std::stop_token) override
    {
        ++asked;
        co_return Core::AccessToken{QStringLiteral("t%1").arg(asked), QDateTime::currentDateTimeUtc().addSecs(3600)};
    }
    int asked = 0;
};

TEST_F(SecretClientPipelineTest, ATokenRefusedWhileInDateIsReplacedOnceByAFreshOne)
{
    KnowChallenge();
    auto inner = std::make_shared<NumberingCredential>();
    auto cached = std::make_shared<Core::TokenCache>(inner);
    transport->Then(200, Bundle("db", "v1", "x"));
    Await(SecretClient(VaultUrl, cached, options).GetSecretAsync("db", {}, {}));

    // The vault now refuses t1 with the same challenge: a new client asks past the caches once.
    transport->Then(401, {}, {{"WWW-Authenticate", Challenge}});
    transport->Then(200, Bundle("db", "v1", "x"));
    Await(SecretClient(VaultUrl, cached, options).GetSecretAsync("db", {}, {}));
    ASSERT_EQ(transport->Requests().size(), 3u);
    EXPECT_EQ(transport->Requests()[1].Header("Authorization"), QByteArray("Bearer t1"));
    EXPECT_EQ(transport->Requests()[2].Header("Authorization"), QByteArray("Bearer t2"));
    EXPECT_EQ(inner->asked, 2);

    // The fresh token is kept for whoever asks next.
    transport->Then(200, Bundle("db", "v1", "x"));
    Await(SecretClient(VaultUrl, cached, options).GetSecretAsync("db", {}, {}));
    EXPECT_EQ(transport->Requests()[3].Header("Authorization"), QByteArray("Bearer t2"));
    EXPECT_EQ(inner->asked, 2);
}

TEST_F(SecretClientPipelineTest, ChallengeForAResourceTheHostIsNotUnderFailsWithoutAToken)
{
    const QUrl lookalike(QStringLiteral("https://myvault.evil.example/"));
    transport->Then(401, {}, {{"WWW-Authenticate", Challenge}});
    try {
        Await(Client(lookalike)->GetSecretAsync("db", {}, {}));
        ADD_FAILURE() << "no failure";
    } catch (const KeyVaultRequestException &e) {
        EXPECT_EQ(e.Status(), 401);
        EXPECT_TRUE(e.Message().contains("vault.azure.net"));
    }
    EXPECT_TRUE(credential->requests.empty());
    EXPECT_FALSE(cache->Find(lookalike));
    EXPECT_EQ(transport->Requests().size(), 1u);
}

TEST_F(SecretClientPipelineTest, ChallengeWhoseScopeTheHostIsNotUnderFailsWithoutAToken)
{
    // The resource passes the host check, but the token would be asked for the scope: a
    // look-alike host must not get a Key Vault token by naming itself as the resource.
    const QUrl lookalike(QStringLiteral("https://myvault.evil.example/"));
    const QByteArray mixed = R"(Bearer authorization="https://login.microsoftonline.com/tid", )"
                             R"(resource="https://evil.example", scope="https://vault.azure.net/.default")";
    transport->Then(401, {}, {{"WWW-Authenticate", mixed}});
    try {
        Await(Client(lookalike)->GetSecretAsync("db", {}, {}));
        ADD_FAILURE() << "no failure";
    } catch (const KeyVaultRequestException &e) {
        EXPECT_EQ(e.Status(), 401);
        EXPECT_TRUE(e.Message().contains("vault.azure.net")) << e.Message().toStdString();
    }
    EXPECT_TRUE(credential->requests.empty());
    EXPECT_FALSE(cache->Find(lookalike));
    EXPECT_EQ(transport->Requests().size(), 1u);

    // Both naming Key Vault, at a vault's host, is the ordinary challenge.
    const QByteArray both = R"(Bearer authorization="https://login.microsoftonline.com/tid", )"
                            R"(resource="https://vault.azure.net", scope="https://vault.azure.net/.default")";
    transport->Then(401, {}, {{"WWW-Authenticate", both}});
    transport->Then(200, Bundle("db", "v1", "x"));
    Await(Client()->GetSecretAsync("db", {}, {}));
    EXPECT_EQ(credential->requests.size(), 1u);
}

TEST_F(SecretClientPipelineTest, PlainHttpVaultIsRefusedBeforeAnyRequest)
{
    EXPECT_THROW(Await(Client(QUrl("http://myvault.vault.azure.net/"))->GetSecretAsync("db", {}, {})), Core::Error);
    EXPECT_TRUE(transport->Requests().empty());
}

TEST_F(SecretClientPipelineTest, RetriesOnlyTheTransientStatusesWithExponentialBackoff)
{
    KnowChallenge();
    for (int status : {408, 429, 500, 502, 503, 504, 400, 401, 403, 404, 409, 501}) {
        SCOPED_TRACE(status);
        const bool transient = Core::Http::RetryPolicy::IsRetriable(status);
        const std::size_t before = transport->Requests().size();
        waits.clear();
        for (int i = 0; i < 4; ++i)
            transport->Then(status);
        try {
            Await(Client()->GetSecretAsync("db", {}, {}));
            ADD_FAILURE() << "no failure";
        } catch (const KeyVaultRequestException &e) {
            EXPECT_EQ(e.Status(), status);
        }
        EXPECT_EQ(transport->Requests().size() - before, transient ? 4u : 1u);
        const std::vector<std::chrono::milliseconds> backoff = {800ms, 1600ms, 3200ms};
        EXPECT_EQ(waits, transient ? backoff : std::vector<std::chrono::milliseconds>{});
        while (transport->Remaining() > 0) // drop what a final status left unused
            Await(transport->SendAsync({}, {}));
    }
}

TEST_F(SecretClientPipelineTest, ServerDelayWinsOverBackoffAndTheCapHolds)
{
    KnowChallenge();
    const QDateTime now = QDateTime::fromString("1994-11-06T08:49:30Z", Qt::ISODate);
    options.retry.clock = [now] { return now; };
    const std::vector<std::pair<HttpHeaders, std::chrono::milliseconds>> cases = {
        {{{"Retry-After", "7"}}, 7000ms},        {{{"retry-after-ms", "250"}}, 250ms},
        {{{"x-ms-retry-after-ms", "40"}}, 40ms}, {{{"Retry-After", "Sun, 06 Nov 1994 08:49:37 GMT"}}, 7000ms},
        {{{"Retry-After", "soon"}}, 800ms},      {{{"Retry-After", " 1.5 "}}, 1500ms},
        {{{"Retry-After", "60"}}, 60000ms},      {{{"Retry-After", "-5"}}, 800ms},
        {{{"retry-after-ms", "1e300"}}, 800ms},  {{{"retry-after-ms", "inf"}}, 800ms},
    };
    for (const auto &[headers, expected] : cases) {
        SCOPED_TRACE(headers.front().first.toStdString() + ": " + headers.front().second.toStdString());
        waits.clear();
        transport->Then(429, {}, headers);
        transport->Then(200, Bundle("db", "v1", "x"));
        Await(Client()->GetSecretAsync("db", {}, {}));
        EXPECT_EQ(waits, std::vector{expected});
    }

    Core::Http::RetryOptions capped;
    capped.maxDelay = 2s;
    capped.jitter = [] { return 1.2; };
    const Core::Http::RetryPolicy policy(transport, capped);
    EXPECT_EQ(policy.ComputedDelay(1), 960ms);
    EXPECT_EQ(policy.ComputedDelay(2), 1920ms);
    EXPECT_EQ(policy.ComputedDelay(3), 2000ms);
}

TEST_F(SecretClientPipelineTest, AServerWaitBeyondTheLongestWaitEndsTheRetriesWithItsAnswer)
{
    KnowChallenge();
    // Some of these once overflowed or wrapped into a short, negative or endless timer wait.
    const std::vector<std::pair<QByteArray, QByteArray>> cases = {
        {"Retry-After", "61"},
        {"Retry-After", "2147484"},
        {"Retry-After", "4294968"},
        {"Retry-After", "10000000000000000"},
        {"Retry-After", "99999999999999999999999999"},
        {"retry-after-ms", "3000000000"},
        {"x-ms-retry-after-ms", "60001"},
    };
    for (const auto &[name, value] : cases) {
        SCOPED_TRACE(name.toStdString() + ": " + value.toStdString());
        waits.clear();
        const std::size_t before = transport->Requests().size();
        transport->Then(503, {}, {{name, value}});
        try {
            Await(Client()->GetSecretAsync("db", {}, {}));
            ADD_FAILURE() << "no failure";
        } catch (const KeyVaultRequestException &e) {
            EXPECT_EQ(e.Status(), 503);
        }
        EXPECT_EQ(transport->Requests().size() - before, 1u);
        EXPECT_TRUE(waits.empty());
    }
}

TEST_F(SecretClientPipelineTest, TransportFailureIsRetriedThenReportedWithStatusZero)
{
    KnowChallenge();
    transport->ThenFail(Core::Http::HttpRequestException(QStringLiteral("Connection refused")));
    transport->ThenFail(Core::Http::HttpTimeoutException(QStringLiteral("The request timed out.")));
    transport->Then(200, Bundle("db", "v1", "x"));
    EXPECT_EQ(Await(Client()->GetSecretAsync("db", {}, {})).Value, "x");
    EXPECT_EQ(waits, (std::vector{800ms, 1600ms}));

    for (int i = 0; i < 4; ++i)
        transport->ThenFail(Core::Http::HttpRequestException(QStringLiteral("Connection refused")));
    try {
        Await(Client()->GetSecretAsync("db", {}, {}));
        ADD_FAILURE() << "no failure";
    } catch (const KeyVaultRequestException &e) {
        EXPECT_EQ(e.Status(), 0);
        EXPECT_EQ(e.Message(), "Connection refused");
    }
    EXPECT_EQ(transport->Requests().size(), 7u);
}

TEST_F(SecretClientPipelineTest, CancellationIsNeverRetried)
{
    KnowChallenge();
    transport->ThenFail(Core::OperationCanceled());
    EXPECT_THROW(Await(Client()->GetSecretAsync("db", {}, {})), Core::OperationCanceled);
    EXPECT_EQ(transport->Requests().size(), 1u);
    EXPECT_TRUE(waits.empty());

    // Cancelled while waiting to retry: no further try.
    std::stop_source stop;
    options.delay = [&stop](std::chrono::milliseconds, std::stop_token token) -> QCoro::Task<void> {
        stop.request_stop();
        return Core::Async::Delay(0ms, token);
    };
    transport->Then(503);
    transport->Then(200, Bundle("db", "v1", "x"));
    EXPECT_THROW(Await(Client()->GetSecretAsync("db", {}, stop.get_token())), Core::OperationCanceled);
    EXPECT_EQ(transport->Requests().size(), 2u);
}

TEST_F(SecretClientPipelineTest, PagingFollowsNextLinksThroughEmptyPagesWithTheToken)
{
    KnowChallenge();
    transport->Then(
        200,
        R"({"value":[],"nextLink":"https://myvault.vault.azure.net/secrets?api-version=2025-07-01&$skiptoken=a"})");
    transport->Then(
        200,
        R"({"value":[{"id":"https://myvault.vault.azure.net/secrets/a","managed":true,"contentType":"application/x-pkcs12"},)"
        R"({"id":"https://myvault.vault.azure.net/secrets/b","attributes":{"enabled":false,"updated":1700000000,"exp":1800000000}}],)"
        R"("nextLink":"https://MYVAULT.vault.azure.net:443/secrets?api-version=2025-07-01&$skiptoken=b"})");
    transport->Then(200, R"({"value":[{"id":"https://myvault.vault.azure.net/secrets/d"}],"nextLink":null})");

    const auto secrets = Await(Client()->GetPropertiesOfSecretsAsync({}));
    ASSERT_EQ(secrets.size(), 3u);
    EXPECT_EQ(secrets[0].Name, "a");
    EXPECT_TRUE(secrets[0].Managed);
    EXPECT_EQ(secrets[0].ContentType.value_or(""), "application/x-pkcs12");
    EXPECT_FALSE(secrets[0].Enabled.has_value());
    EXPECT_EQ(secrets[1].Enabled, std::optional<bool>(false));
    EXPECT_EQ(secrets[1].UpdatedOn->toSecsSinceEpoch(), 1700000000);
    EXPECT_EQ(secrets[1].ExpiresOn->toSecsSinceEpoch(), 1800000000);
    EXPECT_TRUE(secrets[1].Version.isEmpty());
    EXPECT_EQ(secrets[2].Name, "d");

    const auto &sent = transport->Requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].url.toString(), "https://myvault.vault.azure.net/secrets?api-version=2025-07-01");
    EXPECT_EQ(sent[1].url.toString(), "https://myvault.vault.azure.net/secrets?api-version=2025-07-01&$skiptoken=a");
    for (const auto &request : sent)
        EXPECT_TRUE(request.Header("Authorization"));
}

TEST_F(SecretClientPipelineTest, ANextLinkOffTheVaultOrSeenBeforeFailsTheListingUnfetched)
{
    KnowChallenge();
    const QString first = QStringLiteral("https://myvault.vault.azure.net/secrets?api-version=2025-07-01");
    const std::vector<std::pair<QString, QString>> cases = {
        {"https://myvault.vault.azure.net:8443/secrets?page=2",
         "another address (https://myvault.vault.azure.net:8443)"},
        {"https://elsewhere.example/p2", "another address (https://elsewhere.example)"},
        {"http://myvault.vault.azure.net/secrets?page=2", "another address (http://myvault.vault.azure.net)"},
        {first, "a page it had already given"},
    };
    for (const auto &[link, why] : cases) {
        SCOPED_TRACE(link.toStdString());
        const std::size_t before = transport->Requests().size();
        transport->Then(
            200, QStringLiteral(R"({"value":[{"id":"https://myvault.vault.azure.net/secrets/a"}],"nextLink":"%1"})")
                     .arg(link)
                     .toUtf8());
        try {
            Await(Client()->GetPropertiesOfSecretsAsync({}));
            ADD_FAILURE() << "no failure";
        } catch (const KeyVaultRequestException &e) {
            EXPECT_TRUE(e.Message().contains(why)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().endsWith("so the listing was stopped.")) << e.Message().toStdString();
        }
        EXPECT_EQ(transport->Requests().size() - before, 1u);
    }

    // A longer circle: the second page leads back to the first.
    transport->Then(
        200,
        R"({"value":[],"nextLink":"https://myvault.vault.azure.net/secrets?api-version=2025-07-01&$skiptoken=a"})");
    transport->Then(200, QStringLiteral(R"({"value":[],"nextLink":"%1"})").arg(first).toUtf8());
    EXPECT_THROW(Await(Client()->GetPropertiesOfSecretsAsync({})), KeyVaultRequestException);
    EXPECT_EQ(transport->Remaining(), 0u);
}

TEST_F(SecretClientPipelineTest, TimesBeyondAnyDateReadAsNoTime)
{
    KnowChallenge();
    transport->Then(200, R"({"value":[{"id":"https://myvault.vault.azure.net/secrets/a","attributes":)"
                         R"({"created":18446744073709551615,"updated":1e300,"exp":-1e300,"nbf":1700000000.0}}],)"
                         R"("nextLink":null})");
    const auto secrets = Await(Client()->GetPropertiesOfSecretsAsync({}));
    ASSERT_EQ(secrets.size(), 1u);
    EXPECT_FALSE(secrets[0].CreatedOn.has_value());
    EXPECT_FALSE(secrets[0].UpdatedOn.has_value());
    EXPECT_FALSE(secrets[0].ExpiresOn.has_value());
    ASSERT_TRUE(secrets[0].NotBefore.has_value());
    EXPECT_EQ(secrets[0].NotBefore->toSecsSinceEpoch(), 1700000000);
}

TEST_F(SecretClientPipelineTest, FailureCarriesTheServiceTextInFullAndNoBody)
{
    KnowChallenge();
    transport->Then(403, "{\"error\":{\"code\":\"Forbidden\",\"message\":\"Client address is not authorized and caller "
                         "is not a trusted service.\\r\\nClient address: 203.0.113.7\\r\\nVault: v1\","
                         "\"innererror\":{\"code\":\"ForbiddenByFirewall\"}}}");
    try {
        Await(Client()->GetSecretAsync("db", {}, {}));
        ADD_FAILURE() << "no failure";
    } catch (const KeyVaultRequestException &e) {
        EXPECT_EQ(e.Status(), 403);
        EXPECT_EQ(e.ErrorCode(), "Forbidden");
        EXPECT_EQ(e.InnerErrorCode(), "ForbiddenByFirewall");
        EXPECT_TRUE(e.Message().startsWith("Client address is not authorized and caller is not a trusted service.\r\n"
                                           "Client address: 203.0.113.7\r\nVault: v1\n"));
        EXPECT_TRUE(e.Message().contains("Status: 403 (Forbidden)"));
        EXPECT_FALSE(e.Message().contains('{'));
    }

    transport->Then(501, "not json");
    try {
        Await(Client()->GetSecretAsync("db", {}, {}));
        ADD_FAILURE() << "no failure";
    } catch (const KeyVaultRequestException &e) {
        EXPECT_EQ(e.Message().split('\n').first(), "Service request failed with status 501 (Not Implemented).");
        EXPECT_FALSE(e.Message().contains("not json"));
    }

    // An answer that holds a value but cannot be read never shows it.
    transport->Then(200, R"({"value":"s3cr3t-value","id":)");
    try {
        Await(Client()->GetSecretAsync("db", {}, {}));
        ADD_FAILURE() << "no failure";
    } catch (const KeyVaultRequestException &e) {
        EXPECT_FALSE(e.Message().contains("s3cr3t"));
    }
}

TEST_F(SecretClientPipelineTest, DeleteWaitsUntilTheDeletedSecretCanBeReadAndRecoverLikewise)
{
    KnowChallenge();
    transport->Then(200,
                    R"({"recoveryId":"https://myvault.vault.azure.net/deletedsecrets/db","deletedDate":1700000000,)"
                    R"("scheduledPurgeDate":1707776000,"id":"https://myvault.vault.azure.net/secrets/db/v1"})");
    transport->Then(404);
    transport->Then(404);
    transport->Then(200, R"({"value":"x"})");
    const auto deleted = Await(Client()->DeleteSecretAndWaitAsync("db", {}));
    EXPECT_EQ(deleted.Properties.Name, "db");
    EXPECT_EQ(deleted.RecoveryId, "https://myvault.vault.azure.net/deletedsecrets/db");
    EXPECT_EQ(deleted.ScheduledPurgeDate->toSecsSinceEpoch(), 1707776000);
    EXPECT_EQ(waits, (std::vector{2000ms, 2000ms}));
    EXPECT_EQ(transport->Requests()[0].method, "DELETE");
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(transport->Requests()[i].url.path(), "/deletedsecrets/db");

    // A recovered secret that is disabled answers 403: it is back all the same.
    waits.clear();
    transport->Then(200, Bundle("db", "v1", ""));
    transport->Then(404);
    transport->Then(403);
    const auto recovered = Await(Client()->RecoverDeletedSecretAndWaitAsync("db", {}));
    EXPECT_EQ(recovered.Version, "v1");
    EXPECT_EQ(transport->Requests()[4].method, "POST");
    EXPECT_EQ(transport->Requests()[4].url.path(), "/deletedsecrets/db/recover");
    EXPECT_EQ(waits, std::vector{2000ms});
}

TEST_F(SecretClientPipelineTest, WaitEndsAtItsBoundOrAtAFailureWithWhatIsKnown)
{
    KnowChallenge();
    options.maxWait = 5s;
    transport->Then(200, R"({"recoveryId":"r","scheduledPurgeDate":1707776000})");
    for (int i = 0; i < 3; ++i)
        transport->Then(404);
    EXPECT_EQ(Await(Client()->DeleteSecretAndWaitAsync("db", {})).ScheduledPurgeDate->toSecsSinceEpoch(), 1707776000);
    EXPECT_EQ(waits, (std::vector{2000ms, 2000ms}));
    EXPECT_EQ(transport->Remaining(), 0u);

    transport->Then(200, Bundle("db", "v1", ""));
    transport->Then(400);
    EXPECT_EQ(Await(Client()->RecoverDeletedSecretAndWaitAsync("db", {})).Name, "db");
    EXPECT_EQ(transport->Remaining(), 0u);

    // Without a recovery id there is nothing to wait for.
    transport->Then(200, R"({"id":"https://myvault.vault.azure.net/secrets/db/v1"})");
    Await(Client()->DeleteSecretAndWaitAsync("db", {}));
    EXPECT_EQ(transport->Remaining(), 0u);
}

TEST_F(SecretClientPipelineTest, CancellingAWaitEndsItAtOnce)
{
    KnowChallenge();
    std::stop_source stop;
    options.delay = [&stop](std::chrono::milliseconds, std::stop_token token) -> QCoro::Task<void> {
        stop.request_stop();
        return Core::Async::Delay(0ms, token);
    };
    transport->Then(200, R"({"recoveryId":"r"})");
    transport->Then(404);
    transport->Then(200);
    EXPECT_THROW(Await(Client()->DeleteSecretAndWaitAsync("db", stop.get_token())), Core::OperationCanceled);
    EXPECT_EQ(transport->Requests().size(), 2u);
}
