#include "support/ScriptedTransport.h"
#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Identity/AuthenticationFailedException.h"
#include "Tarnwick.Core/Identity/TokenEndpoint.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace Tarnwick::Core;
using namespace Tarnwick::Core::Identity;

namespace {

QString Segment(const nlohmann::json &json)
{
    return QString::fromLatin1(QByteArray::fromStdString(json.dump())
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

TokenAnswer Answer(const nlohmann::json &claims, const nlohmann::json &clientInfo)
{
    TokenAnswer answer;
    answer.AccessToken = QStringLiteral("at");
    answer.IdToken = Segment({{"alg", "none"}}) + QLatin1Char('.') + Segment(claims) + QStringLiteral(".sig");
    if (!clientInfo.is_null())
        answer.ClientInfo = Segment(clientInfo);
    return answer;
}

} // namespace

TEST(TokenEndpoint, ReadsWhoSignedInOnlyFromAnIdTokenMadeForThisClient)
{
    const nlohmann::json claims = {{"aud", "client"}, {"tid", "home"}, {"oid", "oid"}, {"preferred_username", "ada"}};
    const nlohmann::json info = {{"uid", "uid"}, {"utid", "utid"}};

    SignedInUser user = TokenEndpoint::ReadUser(Answer(claims, info), QStringLiteral("client"));
    EXPECT_EQ(user.Username, QStringLiteral("ada"));
    EXPECT_EQ(user.HomeAccountId, QStringLiteral("uid.utid"));
    EXPECT_EQ(user.TenantId, QStringLiteral("home"));

    // Without client_info the object and tenant ids of the id token make the account id.
    user = TokenEndpoint::ReadUser(Answer(claims, nullptr), QStringLiteral("client"));
    EXPECT_EQ(user.HomeAccountId, QStringLiteral("oid.home"));

    auto otherAudience = claims;
    otherAudience["aud"] = "someone-else";
    auto noName = claims;
    noName.erase("preferred_username");
    TokenAnswer notAToken = Answer(claims, info);
    notAToken.IdToken = QStringLiteral("not-a-jwt");
    for (const TokenAnswer &bad : {Answer(otherAudience, info), Answer(noName, info), notAToken})
        EXPECT_THROW(TokenEndpoint::ReadUser(bad, QStringLiteral("client")), AuthenticationFailedException);
}

TEST(TokenEndpoint, AGrantIsNeverSentToAnAddressThatIsNotHttps)
{
    auto transport = std::make_shared<Tarnwick::Testing::ScriptedTransport>();
    FormFields grant{{QStringLiteral("refresh_token"), QStringLiteral("rt")}};
    EXPECT_THROW(Tarnwick::Testing::Await(TokenEndpoint::RedeemAsync(
                     transport, QUrl(QStringLiteral("http://login.example/t/oauth2/v2.0/token")), grant, true,
                     [] { return QDateTime::currentDateTimeUtc(); }, {})),
                 AuthenticationFailedException);
    EXPECT_TRUE(transport->Requests().empty());
}

TEST(TokenEndpoint, FormsAndAddressesAreEncodedStrictly)
{
    EXPECT_EQ(TokenEndpoint::Encode({{QStringLiteral("scope"), QStringLiteral("a b+c")},
                                     {QStringLiteral("redirect_uri"), QStringLiteral("http://localhost:1")}}),
              QByteArray("scope=a%20b%2Bc&redirect_uri=http%3A%2F%2Flocalhost%3A1"));
    EXPECT_EQ(TokenEndpoint::Address(QUrl(QStringLiteral("https://login.example/")), QStringLiteral("t"),
                                     QStringLiteral("token")),
              QUrl(QStringLiteral("https://login.example/t/oauth2/v2.0/token")));
    for (const char *tenant : {"72f988bf-86f1-41af-91ab-2d7cd011db47", "contoso.onmicrosoft.com", "organizations"})
        EXPECT_TRUE(TokenEndpoint::IsValidTenant(QString::fromLatin1(tenant))) << tenant;
    for (const char *tenant : {"", "-x", ".x", "a/b", "a..b", "a b", "a?b", "a%2Fb"})
        EXPECT_FALSE(TokenEndpoint::IsValidTenant(QString::fromLatin1(tenant))) << tenant;
}
