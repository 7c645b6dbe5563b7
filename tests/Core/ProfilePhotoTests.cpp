#include "fakes/FakeGraphPhotos.h"
#include "fakes/TestCa.h"
#include "support/StubCredential.h"
#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Graph/ProfilePhotoService.h"
#include "Tarnwick.Core/Http/HttpClient.h"

#include <gtest/gtest.h>

#include <stop_token>

using namespace std::chrono_literals;
using namespace Tarnwick::Core;
using namespace Tarnwick::Testing;

namespace {

constexpr std::size_t Cap = 4194304;

std::shared_ptr<Http::HttpClient> Client(std::chrono::milliseconds timeout = 20s)
{
    Http::HttpClientOptions options;
    options.timeout = timeout;
    options.trustedRoots = TestCa::TrustedRoots();
    return std::make_shared<Http::HttpClient>(options);
}

class FailingCredential final : public TokenCredential
{
public:
    QCoro::Task<AccessToken> GetTokenAsync(TokenRequestContext, std::stop_token) override
    {
        throw Error(QStringLiteral("Sign in again."));
        co_return AccessToken{};
    }
};

class ProfilePhotoTest : public ::testing::Test
{
protected:
    std::optional<QByteArray> Fetch(std::stop_token stop = {})
    {
        return Await(m_service.GetMyPhotoAsync(m_credential, QStringLiteral("tenant-1"), stop));
    }

    FakeGraphPhotos m_graph;
    std::shared_ptr<Http::HttpClient> m_client = Client();
    std::shared_ptr<StubCredential> m_credential = std::make_shared<StubCredential>();
    ProfilePhotoService m_service{m_client, m_graph.Url(QStringLiteral("/"))};
};

TEST_F(ProfilePhotoTest, TriesTheSmallPhotoThenTheStoredOneAndTakesNothingDoubtful)
{
    struct Case
    {
        const char *name;
        std::optional<FakeResponse> small; // none: 404
        std::optional<FakeResponse> stored;
        std::optional<std::string> expected;
        std::size_t requests;
    };
    const std::string exactlyCap(Cap, 'x');
    const std::vector<Case> cases = {
        {"no photo at all", {}, {}, {}, 2},
        {"only the stored photo", {}, FakeResponse(200, "stored", {}, "image/jpeg"), "stored", 2},
        {"the small photo", FakeResponse(200, "small", {}, "image/jpeg"), {}, "small", 1},
        {"denied", FakeResponse(403, "{}"), FakeResponse(200, "stored"), {}, 1},
        {"server failure", FakeResponse(500), FakeResponse(200, "stored"), {}, 1},
        {"empty photo", FakeResponse(200, "", {}, "image/jpeg"), FakeResponse(200, "stored"), {}, 1},
        {"declared one byte too large", FakeResponse(200, exactlyCap + "y", {}, "image/jpeg"), {}, {}, 1},
        {"exactly the cap", FakeResponse(200, exactlyCap, {}, "image/jpeg"), {}, exactlyCap, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_graph.ClearScripts();
        m_graph.ClearRequests();
        if (c.small)
            m_graph.Script("GET", FakeGraphPhotos::SmallPhotoPath, *c.small);
        if (c.stored)
            m_graph.Script("GET", FakeGraphPhotos::PhotoPath, *c.stored);

        const auto photo = Fetch();
        EXPECT_EQ(photo.has_value(), c.expected.has_value());
        if (photo && c.expected) {
            EXPECT_TRUE(*photo == QByteArray::fromStdString(*c.expected)) << photo->size() << " bytes";
        }
        EXPECT_EQ(m_graph.RequestCount(), c.requests);
    }
}

TEST_F(ProfilePhotoTest, AsksForAGraphTokenInTheTenantAndSendsItAsBearer)
{
    m_graph.Script("GET", FakeGraphPhotos::SmallPhotoPath, FakeResponse(200, "small", {}, "image/jpeg"));
    ASSERT_TRUE(Fetch());

    const QString scope = m_graph.BaseUrl() + QStringLiteral("/.default");
    ASSERT_EQ(m_credential->requests.size(), 1u);
    EXPECT_EQ(m_credential->requests[0].Scopes, QStringList{scope});
    EXPECT_EQ(m_credential->requests[0].TenantId, QStringLiteral("tenant-1"));
    const auto requests = m_graph.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, FakeGraphPhotos::SmallPhotoPath);
    EXPECT_EQ(requests[0].Header("Authorization"), "Bearer stub-token:" + scope.toStdString() + ":tenant-1");
}

TEST_F(ProfilePhotoTest, AnOversizedBodyWithoutADeclaredLengthIsCutOff)
{
    m_graph.Stream(FakeGraphPhotos::SmallPhotoPath, Cap + 1);
    EXPECT_EQ(Fetch(), std::nullopt);
    EXPECT_EQ(m_graph.RequestCount(), 1u) << "an oversized answer ends the search";

    // The same stream at exactly the cap is a photo: the cap itself is allowed.
    FakeGraphPhotos exact;
    exact.Stream(FakeGraphPhotos::SmallPhotoPath, Cap);
    ProfilePhotoService service(m_client, exact.Url(QStringLiteral("/")));
    const auto photo = Await(service.GetMyPhotoAsync(m_credential, std::nullopt, {}));
    ASSERT_TRUE(photo.has_value());
    EXPECT_EQ(static_cast<std::size_t>(photo->size()), Cap);
}

TEST_F(ProfilePhotoTest, FailuresMeanNoPhoto)
{
    // No token.
    EXPECT_EQ(Await(m_service.GetMyPhotoAsync(std::make_shared<FailingCredential>(), std::nullopt, {})), std::nullopt);

    // The client's own time-out.
    m_graph.Script("GET", FakeGraphPhotos::SmallPhotoPath, FakeResponse::Hang());
    ProfilePhotoService impatient(Client(300ms), m_graph.Url(QStringLiteral("/")));
    EXPECT_EQ(Await(impatient.GetMyPhotoAsync(m_credential, std::nullopt, {})), std::nullopt);
    m_graph.ReleaseHung();

    // Nobody listening.
    const QUrl gone = m_graph.Url(QStringLiteral("/"));
    m_graph.Stop();
    ProfilePhotoService unreachable(m_client, gone);
    EXPECT_EQ(Await(unreachable.GetMyPhotoAsync(m_credential, std::nullopt, {})), std::nullopt);
}

TEST_F(ProfilePhotoTest, APlainHttpGraphGetsNoTokenAndGivesNoPhoto)
{
    ProfilePhotoService plain(m_client, QUrl(QStringLiteral("http://graph.example")));
    EXPECT_FALSE(Await(plain.GetMyPhotoAsync(m_credential, std::nullopt, {})).has_value());
    EXPECT_TRUE(m_credential->requests.empty());
}

TEST_F(ProfilePhotoTest, TheCallersCancellationStaysACancellation)
{
    m_graph.Script("GET", FakeGraphPhotos::SmallPhotoPath, FakeResponse::Hang());
    std::stop_source stop;
    auto task = m_service.GetMyPhotoAsync(m_credential, std::nullopt, stop.get_token());
    ASSERT_TRUE(WaitUntil([&] { return m_graph.HungCount() == 1; }));
    stop.request_stop();
    EXPECT_THROW(Await(std::move(task)), OperationCanceled);

    std::stop_source before;
    before.request_stop();
    EXPECT_THROW(Fetch(before.get_token()), OperationCanceled);
}

} // namespace
