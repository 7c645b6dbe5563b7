#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Async/CompletionEvent.h"
#include "Tarnwick.Core/Identity/TokenCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace Tarnwick::Core;
using Tarnwick::Testing::Await;
using Tarnwick::Testing::WaitUntil;

namespace {

// A credential whose fetches wait until the test lets them end, and that counts them.
class GatedCredential final : public TokenCredential
{
public:
    QCoro::Task<AccessToken> GetTokenAsync(TokenRequestContext context, std::stop_token stop) override
    {
        ++fetches;
        lastStop = stop;
        auto gate = release; // the test may replace the gate while we wait
        const int n = fetches;
        if (gate)
            co_await gate->WaitAsync(stop);
        if (failWith)
            throw Error(*failWith);
        co_return AccessToken{QStringLiteral("token-%1-").arg(n) + context.Scopes.join(QLatin1Char(',')) +
                                  QLatin1Char('-') + context.TenantId,
                              expiresOn};
    }

    int fetches = 0;
    std::stop_token lastStop;
    std::shared_ptr<Async::CompletionEvent> release;
    std::optional<QString> failWith;
    QDateTime expiresOn = QDateTime(QDate(2030, 1, 1), QTime(12, 0), Qt::UTC);
};

struct CacheFixture : ::testing::Test
{
    QDateTime now = QDateTime(QDate(2030, 1, 1), QTime(11, 0), Qt::UTC);
    std::shared_ptr<GatedCredential> inner = std::make_shared<GatedCredential>();
    TokenCache cache{inner, [this] { return now; }};

    AccessToken Get(const QStringList &scopes, const QString &tenant = {})
    {
        return Await(cache.GetTokenAsync(TokenRequestContext{scopes, tenant}, {}));
    }
};

const QStringList Vault = {QStringLiteral("https://vault.azure.net/.default")};
const QStringList Arm = {QStringLiteral("https://management.azure.com/.default")};

} // namespace

TEST_F(CacheFixture, HandsOutAKeptTokenUntilFiveMinutesBeforeItExpires)
{
    struct Case
    {
        int minutesBeforeExpiry;
        bool refetched;
    };
    // The token expires at 12:00.
    for (const Case c : {Case{60, false}, Case{6, false}, Case{5, true}, Case{1, true}, Case{-10, true}}) {
        SCOPED_TRACE(c.minutesBeforeExpiry);
        inner->fetches = 0;
        TokenCache fresh{inner, [this] { return now; }};
        now = QDateTime(QDate(2030, 1, 1), QTime(11, 0), Qt::UTC);
        const AccessToken first = Await(fresh.GetTokenAsync({Vault, {}}, {}));
        now = inner->expiresOn.addSecs(-60 * c.minutesBeforeExpiry);
        const AccessToken second = Await(fresh.GetTokenAsync({Vault, {}}, {}));
        EXPECT_EQ(inner->fetches, c.refetched ? 2 : 1);
        EXPECT_EQ(first.Token == second.Token, !c.refetched);
    }
}

TEST_F(CacheFixture, KeepsOneTokenPerScopesAndTenant)
{
    const QString a = Get(Vault).Token;
    EXPECT_EQ(Get(Vault).Token, a);
    const QString b = Get(Vault, QStringLiteral("tenant-b")).Token;
    const QString c = Get(Arm).Token;
    EXPECT_EQ(inner->fetches, 3);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(Get(Vault, QStringLiteral("tenant-b")).Token, b);
    EXPECT_EQ(Get(Vault).Token, a); // handing a token out leaves it kept
    EXPECT_EQ(inner->fetches, 3);
}

TEST_F(CacheFixture, ConcurrentRequestsForOneKeyShareOneFetch)
{
    inner->release = std::make_shared<Async::CompletionEvent>();
    std::vector<QCoro::Task<AccessToken>> tasks;
    for (int i = 0; i < 200; ++i)
        tasks.push_back(cache.GetTokenAsync({Vault, {}}, {}));
    tasks.push_back(cache.GetTokenAsync({Arm, {}}, {}));
    EXPECT_EQ(inner->fetches, 2);
    EXPECT_EQ(cache.FetchesInFlight(), 2);
    inner->release->Set();
    std::vector<AccessToken> tokens;
    for (auto &task : tasks)
        tokens.push_back(Await(std::move(task)));
    EXPECT_EQ(inner->fetches, 2);
    for (int i = 1; i < 200; ++i)
        EXPECT_EQ(tokens[i].Token, tokens[0].Token);
    EXPECT_NE(tokens[200].Token, tokens[0].Token);
    EXPECT_EQ(cache.FetchesInFlight(), 0);
}

TEST_F(CacheFixture, AFailedFetchFailsEveryWaiterAndIsNotKept)
{
    inner->release = std::make_shared<Async::CompletionEvent>();
    inner->failWith = QStringLiteral("No token today.");
    auto first = cache.GetTokenAsync({Vault, {}}, {});
    auto second = cache.GetTokenAsync({Vault, {}}, {});
    inner->release->Set();
    for (auto *task : {&first, &second}) {
        try {
            Await(std::move(*task));
            ADD_FAILURE() << "expected a failure";
        } catch (const Error &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("No token today."));
        }
    }
    inner->failWith.reset();
    inner->release.reset();
    Get(Vault);
    EXPECT_EQ(inner->fetches, 2);
}

TEST_F(CacheFixture, AWaiterThatCancelsLeavesAloneAndTheFetchStopsOnlyWhenNobodyWaits)
{
    inner->release = std::make_shared<Async::CompletionEvent>();
    std::stop_source leaving, staying;
    auto left = cache.GetTokenAsync({Vault, {}}, leaving.get_token());
    auto stays = cache.GetTokenAsync({Vault, {}}, staying.get_token());
    leaving.request_stop();
    EXPECT_THROW(Await(std::move(left)), OperationCanceled);
    EXPECT_FALSE(inner->lastStop.stop_requested());
    inner->release->Set();
    EXPECT_FALSE(Await(std::move(stays)).Token.isEmpty());
    EXPECT_EQ(inner->fetches, 1);

    // Everybody gone: the fetch is told to stop, and the next request starts a new one.
    inner->release = std::make_shared<Async::CompletionEvent>();
    std::stop_source only;
    auto alone = cache.GetTokenAsync({Arm, {}}, only.get_token());
    only.request_stop();
    EXPECT_THROW(Await(std::move(alone)), OperationCanceled);
    EXPECT_TRUE(inner->lastStop.stop_requested());
    inner->release->Set();
    Get(Arm);
    EXPECT_EQ(inner->fetches, 3);
}
