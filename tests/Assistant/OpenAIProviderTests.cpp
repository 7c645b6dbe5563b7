#include "ProviderFixture.h"

#include "Tarnwick.Assistant/AssistantException.h"
#include "Tarnwick.Assistant/Providers/OpenAIProvider.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Http/HttpErrors.h"

using namespace std::chrono_literals;
using namespace Tarnwick::Assistant;
using namespace Tarnwick::Assistant::Providers;
using namespace Tarnwick::Testing;

namespace {

using Clock = std::chrono::steady_clock;

const char *const Golden =
    R"({"model":"gpt-5","stream":true,"stream_options":{"include_usage":true},"max_completion_tokens":16000,)"
    R"("messages":[{"role":"system","content":"Be brief.\r\nNo \u003Ctags\u003E."},)"
    R"({"role":"user","content":"Which vaults drift?"},{"role":"assistant","content":"Checking \u00E9"},)"
    R"({"role":"assistant","content":"Let me look.","tool_calls":[)"
    R"({"id":"c1","type":"function","function":{"name":"list_secrets","arguments":"{\u0022vault\u0022:\u0022kv-prod\u0022}"}},)"
    R"({"id":"c2","type":"function","function":{"name":"select_secret","arguments":"{}"}}]},)"
    R"({"role":"tool","tool_call_id":"c1","content":"a, b"},{"role":"tool","tool_call_id":"c2","content":"opened"},)"
    R"({"role":"user","content":[{"type":"image_url","image_url":{"url":"data:image/png;base64,iVBORw0KGgo="}},)"
    R"({"type":"image_url","image_url":{"url":"data:image/jpeg;base64,/9j/4AAQ\u002BZ=="}},{"type":"text","text":"CONTEXT"}]}],)"
    R"("tools":[{"type":"function","function":{"name":"list_secrets","description":"Lists a vault\u0027s secrets",)"
    R"("parameters":{"type":"object","properties":{"vault":{"type":"string"}}}}},)"
    R"({"type":"function","function":{"name":"select_secret","description":"Opens one","parameters":{}}}]})";

std::string Data(const std::string &json)
{
    return FakeAssistantProviders::OpenAIEvent(json);
}

std::string Content(const std::string &text, const std::string &finish = "null")
{
    return Data(R"({"id":"c","model":"gpt-5-2026","choices":[{"index":0,"delta":{"content":")" + text +
                R"("},"finish_reason":)" + finish + "}]}");
}

std::string ToolPiece(const std::string &callJson)
{
    return Data(R"({"choices":[{"index":0,"delta":{"tool_calls":[)" + callJson + R"(]},"finish_reason":null}]})");
}

const std::string Done = Data("[DONE]");

class OpenAIProviderTests : public ProviderFixture
{
protected:
    AssistantReply Ask(const std::string &stream, QStringList *pieces = nullptr)
    {
        fake.AnswerStream(FakeAssistantProviders::Completions, Pieces(stream, 5));
        OpenAIProvider provider(Client());
        QStringList ignored;
        return Await(provider.AskAsync(Settings(AssistantProvider::OpenAI, QStringLiteral("gpt-5")),
                                       QStringLiteral("sk-proj-1"), SystemPrompt, {}, {},
                                       Collect(pieces ? *pieces : ignored), {}));
    }
};

} // namespace

TEST(OpenAIProviderModels, ChatModelsAreGptAndOModelsWithoutExcludedWords)
{
    const struct
    {
        const char *id;
        bool chat;
    } cases[] = {
        {"gpt-5", true},
        {"GPT-4o", true},
        {"o3", true},
        {"O4-mini", true},
        {"gpt-4o-audio-preview", false},
        {"gpt-realtime", false},
        {"gpt-4o-search-preview", false},
        {"gpt-image-1", false},
        {"o1-computer-use", false},
        {"gpt-5-codex", false},
        {"gpt-superimage", false},
        {"o", false},
        {"omni", false},
        {"gpt5", false},
        {"chatgpt-4o", false},
        {"text-embedding-3-large", false},
        {"dall-e-3", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(OpenAIProvider::IsChatModel(QString::fromLatin1(c.id)), c.chat);
    }
}

TEST_F(OpenAIProviderTests, RequestBodyAndHeaders)
{
    const AssistantSettings settings = Settings(AssistantProvider::OpenAI, QStringLiteral("gpt-5"));
    EXPECT_EQ(OpenAIProvider::Body(settings, SystemPrompt, Conversation(), Actions()).toStdString(), Golden);

    // No actions: no "tools" at all; an empty system prompt still comes first.
    EXPECT_EQ(
        OpenAIProvider::Body(settings, QString(), {Entry(AssistantRole::User, QStringLiteral("q"))}, {}).toStdString(),
        R"({"model":"gpt-5","stream":true,"stream_options":{"include_usage":true},"max_completion_tokens":16000,)"
        R"("messages":[{"role":"system","content":""},{"role":"user","content":"q"}]})");

    // Calls without words give a null content; calls with words on both join them with a line feed.
    const auto calls = [](QString first, QString second) {
        return std::vector<AssistantMessage>{
            Entry(AssistantRole::Action, std::move(first), QStringLiteral("a"), QStringLiteral("x"),
                  QStringLiteral("{}")),
            Entry(AssistantRole::Action, std::move(second), QStringLiteral("b"), QStringLiteral("y"), std::nullopt)};
    };
    const std::string tail = R"(,"tool_calls":[{"id":"a","type":"function","function":{"name":"x","arguments":"{}"}},)"
                             R"({"id":"b","type":"function","function":{"name":"y","arguments":"{}"}}]}]})";
    const std::string head =
        R"({"model":"gpt-5","stream":true,"stream_options":{"include_usage":true},"max_completion_tokens":16000,)"
        R"("messages":[{"role":"system","content":"s"},{"role":"assistant","content":)";
    EXPECT_EQ(
        OpenAIProvider::Body(settings, QStringLiteral("s"), calls(QString(), QStringLiteral(" ")), {}).toStdString(),
        head + "null" + tail);
    EXPECT_EQ(
        OpenAIProvider::Body(settings, QStringLiteral("s"), calls(QStringLiteral("one"), QStringLiteral("two")), {})
            .toStdString(),
        head + R"("one\ntwo")" + tail);

    fake.AnswerStream(FakeAssistantProviders::Completions, {{Content("ok", "\"stop\"") + Done, {}}});
    OpenAIProvider provider(Client());
    Await(provider.AskAsync(settings, QStringLiteral("sk-proj-key"), SystemPrompt, Conversation(), Actions(), {}, {}));
    const auto sent = fake.Requests("POST", FakeAssistantProviders::Completions);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, Golden);
    EXPECT_EQ(sent[0].Header("Authorization").value_or(""), "Bearer sk-proj-key");
    EXPECT_EQ(sent[0].Header("accept").value_or(""), "text/event-stream");
    EXPECT_EQ(sent[0].Header("content-type").value_or(""), "application/json; charset=utf-8");
    EXPECT_FALSE(sent[0].Header("x-api-key"));
}

TEST_F(OpenAIProviderTests, EventsMakeTheReply)
{
    const QString answered = QStringLiteral("gpt-5-2026");
    const QString asked = QStringLiteral("gpt-5");
    // clang-format off
    const std::vector<ReplyCase> cases = {
        {"text, usage last, nothing read after the end marker",
         Data(R"({"id":"c","model":"gpt-5-2026","choices":[{"index":0,"delta":{"role":"assistant","content":""}}]})")
             + Content("Hel") + Content("lo \\u00e9") + Content("", "\"stop\"")
             + Data(R"({"model":"gpt-5-2026","choices":[],"usage":{"prompt_tokens":11,"completion_tokens":4}})") + Done
             + Content("after") + "data: not even json\n\n",
         {QStringLiteral("Hel"), QStringLiteral("lo \u00e9")}, QStringLiteral("Hello \u00e9"), answered, 11, 4,
         QStringLiteral("stop"), false, "none"},
        {"tool calls in pieces, ordered by index",
         ToolPiece(R"({"index":1,"id":"call_b","type":"function","function":{"name":"show_history","arguments":""}})")
             + ToolPiece(R"({"index":0,"id":"call_a","type":"function","function":{"name":"list_secrets","arguments":"{\"va"}})")
             + ToolPiece(R"({"index":0,"function":{"arguments":"ult\":1}"}})")
             + Data(R"({"choices":[{"index":0,"delta":{},"finish_reason":"tool_calls"}]})") + Done,
         {}, QString(), asked, 0, 0, QStringLiteral("tool_calls"), false,
         R"([call_a list_secrets {"vault":1}][call_b show_history {}])"},
        {"pieces without an index each start a call",
         ToolPiece(R"({"id":"x","function":{"name":"a"}})") + ToolPiece(R"({"function":{"arguments":"{}"}})") + Done, {},
         QString(), asked, 0, 0, std::nullopt, false, "[x a {}][  {}]"},
        {"null usage and null finish reason change nothing",
         Data(R"({"choices":[{"delta":{"content":"a"},"finish_reason":"length"}],"usage":{"prompt_tokens":3,"completion_tokens":5}})")
             + Data(R"({"choices":[{"delta":{},"finish_reason":null}],"usage":null})") + Done,
         {QStringLiteral("a")}, QStringLiteral("a"), asked, 3, 5, QStringLiteral("length"), false, "none"},
        {"a content filter refuses", Content("", "\"content_filter\"") + Done, {}, QString(), answered, 0, 0,
         QStringLiteral("content_filter"), true, "none"},
        {"no end marker and no finish reason: the answer broke off", Content("x"), {QStringLiteral("x")},
         QStringLiteral("x"), answered, 0, 0, std::nullopt, false, "none", true},
        {"a finish reason without the end marker", Content("x", "\"stop\""), {QStringLiteral("x")}, QStringLiteral("x"),
         answered, 0, 0, QStringLiteral("stop"), false, "none"},
        {"calls of an answer that broke off are not kept",
         Content("Looking.") + ToolPiece(R"({"index":0,"id":"call_a","function":{"name":"list_secrets","arguments":"{\"va"}})"),
         {QStringLiteral("Looking.")}, QStringLiteral("Looking."), answered, 0, 0, std::nullopt, false, "none", true},
        {"an error that is not an object is passed over, other members too",
         Data(R"({"error":"soft","object":"chat.completion.chunk","choices":[{"delta":{"content":"y","refusal":null}}]})") + Done,
         {QStringLiteral("y")}, QStringLiteral("y"), asked, 0, 0, std::nullopt, false, "none"},
    };
    // clang-format on
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList pieces;
        const AssistantReply reply = Ask(c.stream, &pieces);
        ExpectReply(c, reply, pieces, QStringLiteral("length"));
    }
}

TEST_F(OpenAIProviderTests, AnAnswerIsReadWholeHoweverItsBytesAreSplit)
{
    // A byte-order mark, a comment and an id line, CR LF line ends, a three-byte character, and a
    // last event without its blank line; cut inside the mark, between CR and LF, inside the
    // character and in the middle of a line, with pauses where the cuts must show.
    const std::string first = "data: {\"choices\":[{\"delta\":{\"content\":\"\xE2\x82\xAC 5\"}}]}\r\n\r\n";
    const std::string bytes =
        "\xEF\xBB\xBF: hello\r\nid: 3\r\n" + first + "data: {\"choices\":[{\"delta\":{\"content\":\"!\"}}]}";
    const size_t euro = bytes.find("\xE2\x82\xAC");
    const size_t crlf = bytes.find("\r\n\r\n") + 1;
    std::vector<StreamPiece> pieces =
        FakeAssistantProviders::Cut(bytes, {1, 14, euro + 1, euro + 2, crlf, bytes.size() - 4});
    pieces[3].delay = std::chrono::milliseconds(30);
    pieces[5].delay = std::chrono::milliseconds(30);
    fake.AnswerStream(FakeAssistantProviders::Completions, pieces);
    OpenAIProvider provider(Client());
    QStringList shown;
    const AssistantReply reply = Await(provider.AskAsync(Settings(AssistantProvider::OpenAI, QStringLiteral("gpt-5")),
                                                         QStringLiteral("k"), QString(), {}, {}, Collect(shown), {}));
    EXPECT_EQ(shown, (QStringList{QString::fromUtf8("\xE2\x82\xAC 5"), QStringLiteral("!")}));
    EXPECT_EQ(reply.Text, QString::fromUtf8("\xE2\x82\xAC 5!"));
}

TEST_F(OpenAIProviderTests, ErrorEventsAndUnreadableEventsEndTheAnswer)
{
    QStringList pieces;
    try {
        Ask(Content("Part") + Data(R"({"error":{"message":"Server overloaded","type":"server_error"}})") +
                Content("never"),
            &pieces);
        ADD_FAILURE() << "no failure";
    } catch (const AssistantException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("OpenAI stopped the answer: Server overloaded"));
    }
    EXPECT_EQ(pieces, QStringList{QStringLiteral("Part")});

    // clang-format off
    const std::vector<std::string> unreadable = {
        Data("not json"),
        Data(R"("text")"),
        Data(R"({"choices":[5]})"),
        Data(R"({"choices":[{"delta":"x"}]})"),
        Data(R"({"choices":[{"delta":{"tool_calls":[7]}}]})"),
        Data(R"({"choices":[{"delta":{"tool_calls":[{"index":"0"}]}}]})"),
        Data(R"({"choices":[{"delta":{"tool_calls":[{"index":0,"function":"f"}]}}]})"),
        Data(R"({"usage":{"prompt_tokens":"many"}})"),
    };
    // clang-format on
    for (const std::string &event : unreadable) {
        SCOPED_TRACE(event);
        EXPECT_THROW(Ask(event + Done), Tarnwick::Core::Error);
    }
}

TEST_F(OpenAIProviderTests, StopEndsAStreamThatHangs)
{
    fake.AnswerHanging(FakeAssistantProviders::Completions);
    OpenAIProvider provider(Client(30s));
    std::stop_source stop;
    auto asking = provider.AskAsync(Settings(AssistantProvider::OpenAI, QStringLiteral("gpt-5")), QStringLiteral("k"),
                                    QString(), {}, {}, {}, stop.get_token());
    ASSERT_TRUE(WaitUntil([&] { return fake.HangingStreams() == 1; }));
    stop.request_stop();
    EXPECT_THROW(Await(std::move(asking), 5s), Tarnwick::Core::OperationCanceled);
    EXPECT_TRUE(WaitUntil([&] { return fake.HangingStreams() == 0; }));
}

TEST_F(OpenAIProviderTests, ModelListKeepsChatModelsNewestFirst)
{
    fake.Answer(FakeAssistantProviders::Models, 200, R"({"object":"list","data":[
        {"id":"gpt-4o","object":"model","created":1715367049,"owned_by":"system"},
        {"id":"gpt-5","created":1754000000},
        {"id":"gpt-4.1","created":1715367049},
        {"id":"o3"},
        {"id":"o1","created":"yesterday"},
        {"id":"gpt-4o-audio-preview","created":1754000001},
        {"id":"text-embedding-3-large","created":1754000002},
        {"id":null},
        {"id":""}
    ]})");
    OpenAIProvider provider(Client());
    const AssistantSettings settings = Settings(AssistantProvider::OpenAI, QStringLiteral("list"));
    const std::vector<AssistantModel> models =
        Await(provider.ListModelsAsync(settings, QStringLiteral("sk-proj-9"), {}));
    QStringList shown;
    for (const AssistantModel &m : models) {
        EXPECT_EQ(m.Name, m.Id);
        shown << m.Id + QLatin1Char('|') + (m.Released ? m.Released->toString(Qt::ISODate) : QStringLiteral("-"));
    }
    EXPECT_EQ(
        shown,
        (QStringList{QStringLiteral("gpt-5|2025-07-31T22:13:20Z"), QStringLiteral("gpt-4.1|2024-05-10T18:50:49Z"),
                     QStringLiteral("gpt-4o|2024-05-10T18:50:49Z"), QStringLiteral("o1|-"), QStringLiteral("o3|-")}));
    const auto sent = fake.Requests("GET", FakeAssistantProviders::Models);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query, "");
    EXPECT_EQ(sent[0].Header("Authorization").value_or(""), "Bearer sk-proj-9");

    for (const char *body : {"[]", R"({"data":[{"id":"gpt-5","created":1.5}]})",
                             R"({"data":[{"id":"gpt-5","created":99999999999999}]})", R"({"data":["gpt-5"]})"}) {
        fake.Answer(FakeAssistantProviders::Models, 200, body);
        if (std::string(body) == "[]")
            EXPECT_TRUE(Await(provider.ListModelsAsync(settings, QStringLiteral("k"), {})).empty());
        else
            EXPECT_THROW(Await(provider.ListModelsAsync(settings, QStringLiteral("k"), {})), Tarnwick::Core::Error)
                << body;
    }
}
