#include "support/ScriptedTransport.h"
#include "support/StubCredential.h"
#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Http/BearerTokenPolicy.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Tarnwick::Core;
using Tarnwick::Testing::Await;
using Tarnwick::Testing::ScriptedTransport;
using Tarnwick::Testing::StubCredential;

namespace {

Http::HttpRequest RequestTo(const char *address)
{
    Http::HttpRequest request;
    request.url = QUrl(QString::fromLatin1(address));
    return request;
}

TokenRequestContext Context()
{
    TokenRequestContext context;
    context.Scopes.append(QStringLiteral("https://management.example/.default"));
    context.TenantId = QStringLiteral("t1");
    return context;
}

} // namespace

TEST(BearerTokenPolicy, AsksOnceAndSendsTheTokenWithEveryRequestOfTheOperation)
{
    const auto wire = std::make_shared<ScriptedTransport>();
    wire->Then(200);
    wire->Then(404);
    const auto credential = std::make_shared<StubCredential>();
    Http::BearerTokenPolicy policy(wire, credential, Context());

    EXPECT_EQ(Await(policy.SendAsync(RequestTo("https://management.example/a"), {})).status, 200);
    EXPECT_EQ(Await(policy.SendAsync(RequestTo("https://management.example/b"), {})).status, 404);

    ASSERT_EQ(credential->requests.size(), 1u);
    EXPECT_EQ(credential->requests[0], Context());
    ASSERT_EQ(wire->Requests().size(), 2u);
    const auto first = wire->Requests()[0].Header("Authorization");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->startsWith("Bearer stub-token"));
    EXPECT_EQ(wire->Requests()[1].Header("Authorization"), first);
}

TEST(BearerTokenPolicy, RefusesAnAddressInTheClearBeforeAskingForAToken)
{
    for (const char *address : {"http://management.example/a", "ftp://management.example/a", "relative/path", ""}) {
        SCOPED_TRACE(address);
        const auto wire = std::make_shared<ScriptedTransport>();
        const auto credential = std::make_shared<StubCredential>();
        Http::BearerTokenPolicy policy(wire, credential, Context());
        EXPECT_THROW(Await(policy.SendAsync(RequestTo(address), {})), Error);
        EXPECT_TRUE(credential->requests.empty());
        EXPECT_TRUE(wire->Requests().empty());
    }
}
