#pragma once

#include "fakes/FakeAssistantProviders.h"
#include "fakes/TestCa.h"
#include "support/TestEnvironment.h"

#include "Tarnwick.Assistant/AssistantSettings.h"
#include "Tarnwick.Core/Http/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace Tarnwick::Testing {

// A provider fake and a client that trusts it, with the time limit a test asks for.
class ProviderFixture : public ::testing::Test
{
protected:
    std::shared_ptr<Core::Http::HttpClient> Client(std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        Core::Http::HttpClientOptions options;
        options.timeout = limit;
        options.trustedRoots = TestCa::TrustedRoots();
        return std::make_shared<Core::Http::HttpClient>(options);
    }

    Assistant::AssistantSettings Settings(Assistant::AssistantProvider provider, QString model) const
    {
        Assistant::AssistantSettings settings;
        settings.Provider = provider;
        settings.Endpoint = fake.BaseUrl() + QStringLiteral("/");
        settings.Model = std::move(model);
        return settings.Checked();
    }

    // Collects the pieces of answer text in the order they arrive.
    Assistant::AssistantTextCallback Collect(QStringList &pieces) const
    {
        return [&pieces](QString piece) -> QCoro::Task<void> {
            pieces << piece;
            co_return;
        };
    }

    FakeAssistantProviders fake;
};

} // namespace Tarnwick::Testing
