#include "ProviderFixture.h"

#include "Tarnwick.Assistant/AssistantException.h"
#include "Tarnwick.Assistant/Providers/AnthropicProvider.h"
#include "Tarnwick.Assistant/Providers/OpenAIProvider.h"
#include "Tarnwick.Assistant/Providers/ProviderHttp.h"
#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Diagnostics/SecretScrubber.h"
#include "Tarnwick.Core/Http/HttpErrors.h"

#include <QDir>
#include <QFile>

using namespace Tarnwick::Assistant;
using namespace Tarnwick::Assistant::Providers;
using namespace Tarnwick::Testing;

namespace {

AssistantMessage Entry(AssistantRole role, QString text = QStringLiteral("t"))
{
    AssistantMessage message;
    message.Role = role;
    message.Text = std::move(text);
    return message;
}

QString Roles(const std::vector<std::vector<AssistantMessage>> &turns)
{
    QStringList shown;
    for (const auto &turn : turns) {
        QString letters;
        for (const AssistantMessage &m : turn)
            letters += QStringLiteral("UAXR").at(static_cast<int>(m.Role));
        shown << letters;
    }
    return shown.join(QLatin1Char(' '));
}

QString Written(const std::optional<QString> &text)
{
    JsonWriter writer;
    ProviderHttp::WriteJson(writer, text);
    return writer.Text();
}

std::unique_ptr<IAssistantProvider> Make(AssistantProvider which,
                                         std::shared_ptr<Tarnwick::Core::Http::HttpClient> http)
{
    if (which == AssistantProvider::OpenAI)
        return std::make_unique<OpenAIProvider>(std::move(http));
    return std::make_unique<AnthropicProvider>(std::move(http));
}

std::string PathOf(AssistantProvider which)
{
    return which == AssistantProvider::OpenAI ? FakeAssistantProviders::Completions : FakeAssistantProviders::Messages;
}

} // namespace

TEST(ProviderHttpTests, ErrorMessageTakesTheProvidersMessageMasksTheKeyAndCutsAt400)
{
    const QString key = QStringLiteral("sk-ant-KEY-1234567890");
    const QString thousand(1000, QLatin1Char('x'));
    struct Case
    {
        const char *name;
        QString body;
        std::optional<QString> key;
        QString expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"error object with a message", QStringLiteral(R"({"error":{"type":"x","message":"  Bad model.  "}})"), key,
         QStringLiteral("Bad model.")},
        {"error as a string is shown whole", QStringLiteral(R"({"error":"nope"})"), key, QStringLiteral(R"({"error":"nope"})")},
        {"message that is not a string", QStringLiteral(R"({"error":{"message":42}})"), key,
         QStringLiteral(R"({"error":{"message":42}})")},
        {"plain text", QStringLiteral(" upstream busy \n"), key, QStringLiteral("upstream busy")},
        {"empty", QString(), key, QString()},
        {"the key repeated", QStringLiteral(R"({"error":{"message":"invalid key sk-ant-KEY-1234567890, sk-ant-KEY-1234567890"}})"),
         key, QStringLiteral("invalid key ***, ***")},
        {"no key given", QStringLiteral("plain sk-ant-KEY-1234567890"), std::nullopt,
         QStringLiteral("plain sk-ant-KEY-1234567890")},
        {"other secrets are scrubbed", QStringLiteral("Authorization: Bearer abc.def.ghi"), key,
         Tarnwick::Core::SecretScrubber::Scrub(QStringLiteral("Authorization: Bearer abc.def.ghi"))},
        {"long bodies are cut", thousand, key, QString(400, QLatin1Char('x')) + QStringLiteral("...")},
        {"exactly 400 is not cut", QString(400, QLatin1Char('y')), key, QString(400, QLatin1Char('y'))},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProviderHttp::ErrorMessage(c.body, c.key), c.expected);
    }
    EXPECT_NE(ProviderHttp::ErrorMessage(QStringLiteral("Authorization: Bearer abc.def.ghi"), key),
              QStringLiteral("Authorization: Bearer abc.def.ghi"));
}

TEST(ProviderHttpTests, TurnsGroupCallsAndResultsOnly)
{
    using R = AssistantRole;
    struct Case
    {
        std::vector<R> roles;
        const char *turns;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {{R::User, R::Assistant, R::Action, R::Action, R::Result, R::Result, R::Assistant}, "U A XX RR A"},
        {{R::Action, R::Result, R::Action, R::Result}, "X R X R"},
        {{R::User, R::User, R::Assistant, R::Assistant}, "U U A A"},
        {{}, ""},
    };
    // clang-format on
    for (const Case &c : cases) {
        std::vector<AssistantMessage> messages;
        for (R role : c.roles)
            messages.push_back(Entry(role));
        EXPECT_EQ(Roles(ProviderHttp::Turns(messages)), QString::fromLatin1(c.turns));
    }
}

TEST(ProviderHttpTests, WriteJsonWritesJsonAsAValueAndAnythingElseAsAnEmptyObject)
{
    EXPECT_EQ(Written(QStringLiteral(R"({"type": "object", "a": [1, "\u00e9"]})")),
              QStringLiteral("{\"type\":\"object\",\"a\":[1,\"\u00e9\"]}"));
    EXPECT_EQ(Written(QStringLiteral("[1,2]")), QStringLiteral("[1,2]"));
    // A NUL ends the reader's input: what came before it is the value, and nothing raw follows.
    EXPECT_EQ(Written(QStringLiteral(R"({"vault":"kv"})") + QChar(0)), QStringLiteral(R"({"vault":"kv"})"));
    EXPECT_EQ(Written(QStringLiteral(R"({"vault":"kv"})") + QChar(0) + QStringLiteral("tail")),
              QStringLiteral(R"({"vault":"kv"})"));
    EXPECT_EQ(Written(std::nullopt), QStringLiteral("{}"));
    EXPECT_EQ(Written(QStringLiteral("  ")), QStringLiteral("{}"));
    EXPECT_EQ(Written(QStringLiteral("{not json")), QStringLiteral("{}"));
    EXPECT_EQ(Written(QStringLiteral(R"({"a":1} trailing)")), QStringLiteral("{}"));
}

class ProviderFailureTests : public ProviderFixture
{
};

TEST_F(ProviderFailureTests, ACallWhoseArgumentsEndInANulIsSentBackAsOneJsonBody)
{
    for (AssistantProvider which : {AssistantProvider::Anthropic, AssistantProvider::OpenAI}) {
        const auto provider = Make(which, Client());
        const AssistantSettings settings = Settings(which, QStringLiteral("model-x"));
        SCOPED_TRACE(settings.ProviderName().toStdString());
        const std::string escapedNul = R"({\"vault\":\"kv\"}\u0000)";
        const std::string stream =
            which == AssistantProvider::OpenAI
                ? FakeAssistantProviders::OpenAIEvent(
                      R"({"choices":[{"delta":{"tool_calls":[{"index":0,"id":"call_1","function":{"name":"list_secrets","arguments":")" +
                      escapedNul + R"("}}]},"finish_reason":"tool_calls"}]})") +
                      FakeAssistantProviders::OpenAIEvent("[DONE]")
                : FakeAssistantProviders::AnthropicEvent(
                      "content_block_start",
                      R"({"type":"content_block_start","index":0,"content_block":{"type":"tool_use","id":"call_1","name":"list_secrets","input":{}}})") +
                      FakeAssistantProviders::AnthropicEvent(
                          "content_block_delta",
                          R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":")" +
                              escapedNul + R"("}})") +
                      FakeAssistantProviders::AnthropicEvent(
                          "message_delta", R"({"type":"message_delta","delta":{"stop_reason":"tool_use"}})");
        fake.AnswerStream(PathOf(which), {{stream, {}}});
        const AssistantReply reply =
            Await(provider->AskAsync(settings, QStringLiteral("k"), QString(), {}, {}, {}, {}));
        ASSERT_TRUE(reply.NeedsActions());
        const AssistantCall call = reply.Calls->front();
        EXPECT_EQ(call.Arguments, QStringLiteral(R"({"vault":"kv"})") + QChar(0));

        fake.ClearRequests();
        fake.AnswerStream(PathOf(which), {{stream, {}}});
        using Tarnwick::Testing::Entry;
        // clang-format off
        const std::vector<AssistantMessage> messages = {
            Entry(AssistantRole::User, QStringLiteral("Which?")),
            Entry(AssistantRole::Action, QString(), call.Id, call.Name, call.Arguments),
            Entry(AssistantRole::Result, QStringLiteral("a, b"), call.Id),
            Entry(AssistantRole::User, QStringLiteral("CONTEXT"))};
        Await(provider->AskAsync(settings, QStringLiteral("k"), QString(), messages, {}, {}, {}));
        const auto sent = fake.Requests("POST", PathOf(which));
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].body.find('\0'), std::string::npos);
        EXPECT_TRUE(nlohmann::json::accept(sent[0].body)) << sent[0].body;
    }
}

TEST_F(ProviderFailureTests, ASuccessWithoutAnAnswerFailsAndABrokenAnswerKeepsItsText)
{
    using F = FakeAssistantProviders;
    for (AssistantProvider which : {AssistantProvider::Anthropic, AssistantProvider::OpenAI}) {
        const bool openAI = which == AssistantProvider::OpenAI;
        const auto provider = Make(which, Client());
        const AssistantSettings settings = Settings(which, QStringLiteral("model-x"));
        const QString name = settings.ProviderName();
        SCOPED_TRACE(name.toStdString());
        const std::string start = openAI
            ? F::OpenAIEvent(R"({"model":"gpt-x","choices":[{"index":0,"delta":{"role":"assistant"}}]})")
            : F::AnthropicEvent("message_start", R"({"type":"message_start","message":{"model":"claude-x"}})");
        const std::string text = openAI
            ? F::OpenAIEvent(R"({"choices":[{"index":0,"delta":{"content":"Half a sen"}}]})")
            : F::AnthropicEvent("content_block_delta",
                                R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Half a sen"}})");
        const std::string closing = openAI ? F::OpenAIEvent("[DONE]") : F::AnthropicEvent("message_stop", R"({"type":"message_stop"})");
        const std::string whole = openAI
            ? R"({"id":"c","object":"chat.completion","choices":[{"index":0,"message":{"role":"assistant","content":"Hi"},"finish_reason":"stop"}]})"
            : R"({"id":"m","type":"message","role":"assistant","content":[{"type":"text","text":"Hi"}],"stop_reason":"end_turn"})";
        struct Case
        {
            const char *name;
            std::string contentType; // a plain body of this type, else the stream
            std::string body;
            std::vector<StreamPiece> stream;
            QString failure; // %1 is the provider's name; empty: a reply that broke off
        };
        // clang-format on
        // clang-format off
        const std::vector<Case> cases = {
            {"a JSON error", "application/json", R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})",
             {}, QStringLiteral("%1 stopped the answer: Overloaded")},
            {"a web page", "text/html", "<!DOCTYPE html>\n<html><body><h1>Sign in</h1></body></html>\n", {},
             QStringLiteral("%1 sent no answer.")},
            {"an answer that was not streamed", "application/json", whole, {},
             QStringLiteral("%1 answered without streaming, which the assistant cannot read. Check the endpoint.")},
            {"an empty event stream", {}, {}, {{"", {}}}, QStringLiteral("%1 sent no answer.")},
            {"only comments", {}, {}, {{": ping\n\n", {}}, {": ping\n\n", {}}}, QStringLiteral("%1 sent no answer.")},
            {"the closing event alone", {}, {}, {{start + closing, {}}}, QStringLiteral("%1 sent no answer.")},
            {"an answer that broke off before its text", {}, {}, {{start, {}}}, QStringLiteral("The answer from %1 broke off.")},
            {"a connection cut before the text", {}, {}, {{start, {}}, {"", {}, true}},
             QStringLiteral("The answer from %1 broke off: ")},
            {"a connection cut mid-answer", {}, {}, {{start + text, {}}, {"", std::chrono::milliseconds(50), true}}, QString()},
            {"a stream that ends mid-answer", {}, {}, {{start + text, {}}}, QString()},
        };
        // clang-format on
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            if (c.contentType.empty())
                fake.AnswerStream(PathOf(which), c.stream);
            else
                fake.Answer(PathOf(which), 200, c.body, c.contentType);
            QStringList pieces;
            const auto collect = [&pieces](QString piece) -> QCoro::Task<void> {
                pieces << piece;
                co_return;
            };
            try {
                const AssistantReply reply =
                    Await(provider->AskAsync(settings, QStringLiteral("k"), QString(), {}, {}, collect, {}));
                EXPECT_TRUE(c.failure.isEmpty()) << "a reply where a failure was due";
                EXPECT_EQ(reply.Text, QStringLiteral("Half a sen"));
                EXPECT_EQ(pieces, QStringList{QStringLiteral("Half a sen")});
                EXPECT_TRUE(reply.BrokeOff);
                EXPECT_FALSE(reply.NeedsActions());
            } catch (const AssistantException &e) {
                const QString expected = c.failure.arg(name);
                ASSERT_FALSE(c.failure.isEmpty()) << e.Message().toStdString();
                if (expected.endsWith(QLatin1String(": ")))
                    EXPECT_TRUE(e.Message().startsWith(expected) && e.Message().size() > expected.size())
                        << e.Message().toStdString();
                else
                    EXPECT_EQ(e.Message(), expected);
            }
        }
        // A model list that is a JSON error is no empty list.
        fake.Answer(F::Models, 200, R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})");
        try {
            Await(provider->ListModelsAsync(settings, QStringLiteral("k"), {}));
            ADD_FAILURE() << "no failure";
        } catch (const AssistantException &e) {
            EXPECT_EQ(e.Message(), name + QStringLiteral(" did not list the models: Overloaded"));
        }
    }
}

TEST_F(ProviderFailureTests, FailureStatusesBecomeSentencesForBothProviders)
{
    const QString key = QStringLiteral("sk-live-0123456789abcdef");
    struct Case
    {
        int status;
        std::string body;
        QString expected; // after the provider's name
    };
    // clang-format off
    const std::vector<Case> cases = {
        {401, R"({"error":{"message":"invalid x-api-key"}})",
         QStringLiteral(" refused the key: invalid x-api-key Check it, and save it again.")},
        {403, R"({"error":{"message":"no access to model"}})",
         QStringLiteral(" would not allow this with the key: no access to model Check the key's permissions, and save it again if you change them.")},
        {429, R"({"error":{"message":"slow down"}})", QStringLiteral(" is rate limiting this key. Wait a moment and ask again.")},
        {500, "", QStringLiteral(" said 500: ")},
        {529, "Overloaded", QStringLiteral(" said 529: Overloaded")},
    };
    // clang-format on
    for (AssistantProvider which : {AssistantProvider::Anthropic, AssistantProvider::OpenAI}) {
        const auto provider = Make(which, Client());
        const AssistantSettings settings = Settings(which, QStringLiteral("model-x"));
        for (const Case &c : cases) {
            SCOPED_TRACE(settings.ProviderName().toStdString() + " " + std::to_string(c.status));
            fake.Answer(PathOf(which), c.status, c.body, c.body.starts_with("{") ? "application/json" : "text/plain");
            try {
                Await(provider->AskAsync(settings, key, QStringLiteral("system"), {}, {}, {}, {}));
                ADD_FAILURE() << "no failure";
            } catch (const AssistantException &e) {
                EXPECT_EQ(e.Message(), settings.ProviderName() + c.expected);
            }
        }
        // A redirect is a failure like any other, and the key never goes to the other address.
        FakeAssistantProviders other;
        fake.AnswerRedirect(PathOf(which), other.BaseUrl().toStdString());
        try {
            Await(provider->AskAsync(settings, key, QStringLiteral("system"), {}, {}, {}, {}));
            ADD_FAILURE() << "no failure";
        } catch (const AssistantException &e) {
            EXPECT_TRUE(e.Message().startsWith(settings.ProviderName() + QStringLiteral(" said 307: ")))
                << e.Message().toStdString();
        }
        EXPECT_EQ(other.RequestCount(), 0u);
        // The model lists fail the same way.
        fake.Answer(FakeAssistantProviders::Models, 401, R"({"error":{"message":"bad"}})");
        EXPECT_THROW(Await(provider->ListModelsAsync(settings, key, {})), AssistantException);
    }
}

TEST_F(ProviderFailureTests, TheKeyReachesNoLogLineAndNoErrorText)
{
    const auto path = Tarnwick::Core::DiagnosticLog::TurnOn(QDir(DataFolder()).filePath(QStringLiteral("logs")));
    ASSERT_TRUE(path);
    const QString key = QStringLiteral("sk-proj-VerySecretKeyValue42");
    QStringList texts;
    for (AssistantProvider which : {AssistantProvider::Anthropic, AssistantProvider::OpenAI}) {
        const auto provider = Make(which, Client());
        const AssistantSettings settings = Settings(which, QStringLiteral("gpt-5"));
        for (int status : {400, 401, 403}) {
            fake.AnswerEchoingKey(PathOf(which), status);
            try {
                Await(provider->AskAsync(settings, key, QStringLiteral("system"), {}, {}, {}, {}));
            } catch (const AssistantException &e) {
                texts << e.Message();
            }
        }
        // An error event that repeats the key.
        const std::string event =
            which == AssistantProvider::OpenAI
                ? FakeAssistantProviders::OpenAIEvent(
                      R"({"error":{"message":"key sk-proj-VerySecretKeyValue42 revoked"}})")
                : FakeAssistantProviders::AnthropicEvent(
                      "error", R"({"type":"error","error":{"message":"key sk-proj-VerySecretKeyValue42 revoked"}})");
        fake.AnswerStream(PathOf(which), {{event, {}}});
        try {
            Await(provider->AskAsync(settings, key, QStringLiteral("system"), {}, {}, {}, {}));
        } catch (const AssistantException &e) {
            texts << e.Message();
        }
        fake.AnswerEchoingKey(FakeAssistantProviders::Models, 401);
        try {
            Await(provider->ListModelsAsync(settings, key, {}));
        } catch (const AssistantException &e) {
            texts << e.Message();
        }
    }
    Tarnwick::Core::DiagnosticLog::TurnOff();

    ASSERT_EQ(texts.size(), 10);
    for (const QString &text : texts) {
        EXPECT_FALSE(text.contains(QStringLiteral("VerySecretKeyValue42"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("***"))) << text.toStdString();
    }
    QFile log(*path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(written.contains(QStringLiteral("POST 127.0.0.1/v1/messages 401 in ")));
    EXPECT_TRUE(written.contains(QStringLiteral("GET 127.0.0.1/v1/models 401 in ")));
    EXPECT_FALSE(written.contains(QStringLiteral("VerySecretKeyValue42")));
    // The key travelled only in its header.
    for (const FakeRequest &request : fake.Requests()) {
        EXPECT_EQ(request.body.find("VerySecretKeyValue42"), std::string::npos);
        EXPECT_EQ(request.query.find("VerySecretKeyValue42"), std::string::npos);
    }
}

TEST_F(ProviderFailureTests, UnreachableAddressesPassTheTransportFailureOn)
{
    for (AssistantProvider which : {AssistantProvider::Anthropic, AssistantProvider::OpenAI}) {
        const auto provider = Make(which, Client());
        AssistantSettings settings = Settings(which, QStringLiteral("m"));
        settings.Endpoint = QString::fromStdString(FakeAssistantProviders::ClosedBase());
        EXPECT_THROW(Await(provider->AskAsync(settings, QStringLiteral("k"), QString(), {}, {}, {}, {})),
                     Tarnwick::Core::Http::HttpRequestException);
        EXPECT_THROW(Await(provider->ListModelsAsync(settings, QStringLiteral("k"), {})),
                     Tarnwick::Core::Http::HttpRequestException);
    }
}
