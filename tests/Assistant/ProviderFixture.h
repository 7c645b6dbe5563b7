#pragma once

#include "fakes/FakeAssistantProviders.h"
#include "fakes/TestCa.h"
#include "support/TestEnvironment.h"

#include "Tarnwick.Assistant/AssistantSettings.h"
#include "Tarnwick.Assistant/IAssistantProvider.h"
#include "Tarnwick.Core/Http/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace Tarnwick::Testing {

using Assistant::AssistantAction;
using Assistant::AssistantCall;
using Assistant::AssistantImage;
using Assistant::AssistantMessage;
using Assistant::AssistantReply;
using Assistant::AssistantRole;

inline AssistantMessage Entry(AssistantRole role, QString text, std::optional<QString> callId = std::nullopt,
                              std::optional<QString> action = std::nullopt,
                              std::optional<QString> arguments = std::nullopt)
{
    AssistantMessage message;
    message.Role = role;
    message.Text = std::move(text);
    message.CallId = std::move(callId);
    message.Action = std::move(action);
    message.Arguments = std::move(arguments);
    return message;
}

// A conversation with every kind of entry: a question, an answer, a reply with two calls (one
// with words before it, one with blank arguments), their results and the CONTEXT entry with two
// images.
inline std::vector<AssistantMessage> Conversation()
{
    std::vector<AssistantMessage> messages = {
        Entry(AssistantRole::User, QStringLiteral("Which vaults drift?")),
        Entry(AssistantRole::Assistant, QStringLiteral("Checking \u00e9")),
        Entry(AssistantRole::Action, QStringLiteral("Let me look."), QStringLiteral("c1"),
              QStringLiteral("list_secrets"), QStringLiteral(R"({"vault":"kv-prod"})")),
        Entry(AssistantRole::Action, QString(), QStringLiteral("c2"), QStringLiteral("select_secret"),
              QStringLiteral(" ")),
        Entry(AssistantRole::Result, QStringLiteral("a, b"), QStringLiteral("c1")),
        Entry(AssistantRole::Result, QStringLiteral("opened"), QStringLiteral("c2")),
        Entry(AssistantRole::User, QStringLiteral("CONTEXT")),
    };
    messages.back().Images =
        std::vector<AssistantImage>{{QStringLiteral("image/png"), QStringLiteral("iVBORw0KGgo=")},
                                    {QStringLiteral("image/jpeg"), QStringLiteral("/9j/4AAQ+Z==")}};
    return messages;
}

inline std::vector<AssistantAction> Actions()
{
    return {{QStringLiteral("list_secrets"), QStringLiteral("Lists a vault's secrets"),
             QStringLiteral(R"({"type":"object","properties":{"vault":{"type":"string"}}})"), false},
            {QStringLiteral("select_secret"), QStringLiteral("Opens one"), QStringLiteral("not json"), true}};
}

inline const QString SystemPrompt = QStringLiteral("Be brief.\r\nNo <tags>.");

// The bytes in pieces of `size`, so events, lines and characters are split everywhere.
inline std::vector<StreamPiece> Pieces(const std::string &bytes, size_t size = 7)
{
    std::vector<size_t> cuts;
    for (size_t at = size; at < bytes.size(); at += size)
        cuts.push_back(at);
    return FakeAssistantProviders::Cut(bytes, cuts);
}

// The calls of a reply as one text, "none" without any.
inline std::string CallsOf(const AssistantReply &reply)
{
    if (!reply.Calls)
        return "none";
    std::string shown;
    for (const AssistantCall &call : *reply.Calls)
        shown += "[" + call.Id.toStdString() + " " + call.Name.toStdString() + " " + call.Arguments.toStdString() + "]";
    return shown;
}

// One row of a provider's table of answers: the events it streams and the reply they must make.
struct ReplyCase
{
    const char *name;
    std::string stream;
    QStringList pieces;
    QString text;
    QString model;
    int input;
    int output;
    std::optional<QString> stopReason;
    bool refused;
    std::string calls;
    bool brokeOff = false;
};

// Checks the reply and the pieces handed on against the row; `cutReason` is the stop reason by
// which the provider says the answer reached its length limit.
inline void ExpectReply(const ReplyCase &c, const AssistantReply &reply, const QStringList &pieces,
                        const QString &cutReason)
{
    EXPECT_EQ(pieces, c.pieces);
    EXPECT_EQ(reply.Text, c.text);
    EXPECT_EQ(reply.Model, c.model);
    EXPECT_EQ(reply.InputTokens, c.input);
    EXPECT_EQ(reply.OutputTokens, c.output);
    EXPECT_EQ(reply.StopReason, c.stopReason);
    EXPECT_EQ(reply.Refused, c.refused);
    EXPECT_EQ(CallsOf(reply), c.calls);
    EXPECT_EQ(reply.NeedsActions(), c.calls != "none");
    EXPECT_EQ(reply.WasCut(), c.stopReason == cutReason);
    EXPECT_EQ(reply.BrokeOff, c.brokeOff);
}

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
