#include "Tarnwick.Assistant/AssistantException.h"
#include "Tarnwick.Assistant/AssistantService.h"

#include "Tarnwick.Core/Async/Delay.h"
#include "Tarnwick.Core/Http/HttpErrors.h"

#include "support/MemorySecretStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Tarnwick::Assistant;
using Tarnwick::Testing::Await;

namespace {

// A provider that records what it was given and answers as the test scripts it.
class ScriptedProvider final : public IAssistantProvider
{
public:
    enum class Then
    {
        Answer,
        Unreachable,
        TimeOut,
        HangUntilStopped,
        Refuse,
    };

    QCoro::Task<AssistantReply> AskAsync(AssistantSettings settings, QString key, QString systemPrompt,
                                         std::vector<AssistantMessage> messages, std::vector<AssistantAction> actions,
                                         AssistantTextCallback onText, std::stop_token stop) override
    {
        ++asks;
        this->settings = settings;
        this->key = key;
        this->systemPrompt = systemPrompt;
        this->messages = messages;
        this->actions = actions;
        co_await Fail(stop);
        for (const QString &piece : pieces) {
            if (onText)
                co_await onText(piece);
        }
        co_return AssistantReply{pieces.join(QString()), QStringLiteral("m"), 1, 2, {}, false, {}};
    }

    QCoro::Task<std::vector<AssistantModel>> ListModelsAsync(AssistantSettings settings, QString key,
                                                             std::stop_token stop) override
    {
        ++lists;
        this->settings = settings;
        this->key = key;
        co_await Fail(stop);
        co_return std::vector<AssistantModel>{{QStringLiteral("m1"), QStringLiteral("M 1"), {}}};
    }

    Then then = Then::Answer;
    QStringList pieces{QStringLiteral("O"), QStringLiteral("K")};
    int asks = 0;
    int lists = 0;
    AssistantSettings settings;
    QString key;
    QString systemPrompt;
    std::vector<AssistantMessage> messages;
    std::vector<AssistantAction> actions;

private:
    QCoro::Task<void> Fail(std::stop_token stop)
    {
        switch (then) {
        case Then::Answer: break;
        case Then::Unreachable:
            throw Tarnwick::Core::Http::HttpRequestException(
                QStringLiteral("Connection refused at https://ann:pw@proxy.example/v1 password=hunter2"));
        case Then::TimeOut: throw Tarnwick::Core::Http::HttpTimeoutException(QStringLiteral("The request timed out."));
        case Then::Refuse:
            throw AssistantException(QStringLiteral("Anthropic moved to https://ann:pw@elsewhere.example/v1."));
        case Then::HangUntilStopped: co_await Tarnwick::Core::Async::Delay(std::chrono::hours(1), stop); break;
        }
    }
};

class AssistantServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = QDir(Tarnwick::Testing::DataFolder()).filePath(QStringLiteral("assistant.json"));
        store = std::make_shared<Tarnwick::Testing::MemorySecretStore>();
        provider = std::make_shared<ScriptedProvider>();
    }

    AssistantService Service() const
    {
        return AssistantService(provider, AssistantSettingsStore(path), AssistantSecrets(store));
    }

    void SetUp(AssistantProvider which, std::optional<QString> endpoint = std::nullopt)
    {
        AssistantSettings settings;
        settings.Provider = which;
        settings.Endpoint = std::move(endpoint);
        settings.Model = QStringLiteral("m");
        AssistantSettingsStore(path).Save(settings);
        store->values[AssistantSecrets::Key(which)] = QStringLiteral("sk-1");
    }

    QString path;
    std::shared_ptr<Tarnwick::Testing::MemorySecretStore> store;
    std::shared_ptr<ScriptedProvider> provider;
};

QString FailureOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const AssistantException &failure) {
        return failure.Message();
    }
    return {};
}

AssistantMessage Entry(AssistantRole role, QString text)
{
    AssistantMessage message;
    message.Role = role;
    message.Text = std::move(text);
    if (role == AssistantRole::Action || role == AssistantRole::Result)
        message.CallId = QStringLiteral("c");
    return message;
}

// The roles and texts of the entries before the CONTEXT entry, as "U:a A:b".
QString Shape(const std::vector<AssistantMessage> &messages)
{
    QStringList parts;
    for (size_t i = 0; i + 1 < messages.size(); ++i)
        parts << QStringLiteral("UAXR")[static_cast<int>(messages[i].Role)] + QStringLiteral(":") + messages[i].Text;
    return parts.join(QLatin1Char(' '));
}

} // namespace

TEST_F(AssistantServiceTest, AskSendsTheSavedSetupThePromptAndStreamsTheAnswer)
{
    SetUp(AssistantProvider::OpenAI, QStringLiteral("https://proxy.example/"));
    AssistantRequest request;
    request.Context.Tool = QStringLiteral("Tarnwick Key Vault");
    request.Task = QStringLiteral("why?");
    QStringList seen;
    const AssistantTextCallback onText = [&seen](QString piece) -> QCoro::Task<void> {
        seen << piece;
        co_return;
    };
    const AssistantReply reply = Await(Service().AskAsync(request, onText, {}));

    EXPECT_EQ(reply.Text, QStringLiteral("OK"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("O"), QStringLiteral("K")}));
    EXPECT_EQ(provider->key, QStringLiteral("sk-1"));
    EXPECT_EQ(provider->settings.EndpointOrDefault(), QStringLiteral("https://proxy.example"));
    EXPECT_TRUE(provider->actions.empty());
    ASSERT_EQ(provider->messages.size(), 1u);
    EXPECT_EQ(provider->messages[0].Text, QStringLiteral("CONTEXT\nTool: Tarnwick Key Vault\nTask: why?\nEND CONTEXT"));
    const QStringList prompt = provider->systemPrompt.split(QStringLiteral("\r\n"));
    ASSERT_EQ(prompt.size(), 25);
    EXPECT_EQ(prompt[0],
              QStringLiteral("You are the Tarnwick AI Assistant, a helper inside a Tarnwick developer tool."));
    EXPECT_TRUE(prompt[24].startsWith(QStringLiteral("- Key Vault: compare and explain drift by secret name.")));
    EXPECT_FALSE(provider->systemPrompt.endsWith(QLatin1Char('\n')));
}

TEST_F(AssistantServiceTest, SetUpFailuresComeBeforeAnyProviderIsAsked)
{
    const AssistantService service = Service();
    const auto ask = [&] { Await(service.AskAsync(AssistantRequest{}, {}, {})); };
    EXPECT_EQ(FailureOf(ask), QStringLiteral("The assistant is not set up. Pick a provider and a model, and save its "
                                             "key, in the assistant's Settings."));

    QDir().mkpath(Tarnwick::Testing::DataFolder());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"provider":"openai","model":"  "})");
    file.close();
    EXPECT_EQ(FailureOf(ask), QStringLiteral("Give the OpenAI model to use."));

    SetUp(AssistantProvider::Anthropic);
    store->values.clear();
    EXPECT_EQ(FailureOf(ask), QStringLiteral("The Anthropic key is not saved. Save it in the assistant's Settings."));

    // A key that found its way into the store with a line break in it is never sent.
    store->values[AssistantSecrets::Key(AssistantProvider::Anthropic)] = QStringLiteral("sk\nX: y");
    EXPECT_TRUE(FailureOf(ask).startsWith(QStringLiteral("The key holds a line break")));

    store->values[AssistantSecrets::Key(AssistantProvider::Anthropic)] = QStringLiteral("sk");
    AssistantRequest five;
    five.Images = std::vector<AssistantImage>(5, AssistantImage{QStringLiteral("image/png"), QStringLiteral("AAAA")});
    EXPECT_EQ(FailureOf([&] { Await(service.AskAsync(five, {}, {})); }),
              QStringLiteral("A question can carry up to 4 images; this one has 5."));
    EXPECT_EQ(provider->asks, 0);
}

TEST_F(AssistantServiceTest, TransportFailuresAreWordedAndAStopStaysAStop)
{
    SetUp(AssistantProvider::Anthropic, QStringLiteral("https://ann:pw@proxy.example/"));
    const AssistantService service = Service();
    const auto ask = [&] { Await(service.AskAsync(AssistantRequest{}, {}, {})); };

    provider->then = ScriptedProvider::Then::Unreachable;
    const QString unreachable = FailureOf(ask);
    EXPECT_EQ(unreachable, QStringLiteral("Could not reach Anthropic at https://***@proxy.example: Connection refused "
                                          "at https://***@proxy.example/v1 password=***"));
    EXPECT_FALSE(unreachable.contains(QStringLiteral("pw")));

    provider->then = ScriptedProvider::Then::Refuse;
    EXPECT_EQ(FailureOf(ask), QStringLiteral("Anthropic moved to https://***@elsewhere.example/v1."));

    provider->then = ScriptedProvider::Then::TimeOut;
    EXPECT_EQ(FailureOf(ask), QStringLiteral("Anthropic took too long to answer."));
    EXPECT_EQ(FailureOf([&] { Await(service.ModelsAsync(AssistantProvider::Anthropic, {}, {}, {})); }),
              QStringLiteral("Anthropic took too long to answer."));

    provider->then = ScriptedProvider::Then::HangUntilStopped;
    std::stop_source stop;
    auto asked = service.AskAsync(AssistantRequest{}, {}, stop.get_token());
    Tarnwick::Testing::Pump();
    stop.request_stop();
    EXPECT_THROW(Await(std::move(asked)), Tarnwick::Core::OperationCanceled);
}

TEST_F(AssistantServiceTest, ModelsTakeTheGivenKeyOrTheSavedOne)
{
    const AssistantService service = Service();
    EXPECT_EQ(FailureOf([&] { Await(service.ModelsAsync(AssistantProvider::OpenAI, {}, QStringLiteral(" "), {})); }),
              QStringLiteral("The OpenAI key is not saved. Give it, or save it in the assistant's Settings."));
    EXPECT_EQ(
        FailureOf([&] {
            Await(service.ModelsAsync(AssistantProvider::OpenAI, QStringLiteral("http://p"), QStringLiteral("k"), {}));
        }).left(32),
        QStringLiteral("The endpoint must start with htt"));
    EXPECT_TRUE(FailureOf([&] {
                    Await(service.ModelsAsync(AssistantProvider::OpenAI, {}, QStringLiteral("a\r\nb"), {}));
                }).startsWith(QStringLiteral("The key holds a line break")));
    EXPECT_EQ(provider->lists, 0);

    const auto models = Await(service.ModelsAsync(AssistantProvider::OpenAI, QStringLiteral(" https://p.example/ "),
                                                  QStringLiteral("  sk-given "), {}));
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(provider->key, QStringLiteral("sk-given"));
    EXPECT_EQ(provider->settings.Endpoint, std::optional<QString>(QStringLiteral("https://p.example")));

    store->values[AssistantSecrets::Key(AssistantProvider::Anthropic)] = QStringLiteral("sk-saved");
    Await(service.ModelsAsync(AssistantProvider::Anthropic, {}, {}, {}));
    EXPECT_EQ(provider->key, QStringLiteral("sk-saved"));
    EXPECT_EQ(provider->settings.Provider, AssistantProvider::Anthropic);
}

TEST_F(AssistantServiceTest, TestAsksForOkOverTheSavedSetup)
{
    SetUp(AssistantProvider::OpenAI);
    Await(Service().TestAsync({}));
    ASSERT_EQ(provider->messages.size(), 1u);
    EXPECT_EQ(provider->messages[0].Text,
              QStringLiteral("CONTEXT\nTool: Tarnwick\nTask: Reply with the single word OK.\nEND CONTEXT"));
}

TEST(AssistantServiceMessages, HistoryIsWindowedScrubbedAndPruned)
{
    using R = AssistantRole;
    struct Case
    {
        const char *name;
        std::vector<AssistantMessage> history;
        QString task;
        QString shape;
        QString taskLine;
    };
    std::vector<AssistantMessage> long25;
    for (int i = 0; i < 25; ++i)
        long25.push_back(Entry(i % 2 ? R::Assistant : R::User, QString::number(i)));
    const QString carryOn = QStringLiteral("Task: Carry on with the results of the actions above.");
    const std::vector<Case> cases{
        {"last 20 of 25, from the first question", long25, QStringLiteral("q"),
         QStringLiteral("U:6 A:7 U:8 A:9 U:10 A:11 U:12 A:13 U:14 A:15 U:16 A:17 U:18 A:19 U:20 A:21 U:22 A:23"),
         QStringLiteral("Task: q")},
        {"window begins with an answer and a result",
         {Entry(R::Assistant, QStringLiteral("a")), Entry(R::Result, QStringLiteral("r0")),
          Entry(R::User, QStringLiteral("u")), Entry(R::Result, QStringLiteral("r1")),
          Entry(R::Result, QStringLiteral("r2")), Entry(R::Assistant, QStringLiteral("b"))},
         QStringLiteral("q"),
         QStringLiteral("U:u A:b"),
         QStringLiteral("Task: q")},
        {"current question sent once",
         {Entry(R::User, QStringLiteral("u")), Entry(R::Assistant, QStringLiteral("a")),
          Entry(R::User, QStringLiteral("now"))},
         QStringLiteral("now"),
         QStringLiteral("U:u A:a"),
         QStringLiteral("Task: now")},
        {"call without result dropped, then the question",
         {Entry(R::User, QStringLiteral("u")), Entry(R::Action, QStringLiteral("")),
          Entry(R::Action, QStringLiteral("x"))},
         QString(),
         QStringLiteral("U:u"),
         QStringLiteral("Task: ")},
        {"after results the task carries on",
         {Entry(R::User, QStringLiteral("u")), Entry(R::Action, QString()), Entry(R::Result, QStringLiteral("r"))},
         QStringLiteral("  "),
         QStringLiteral("U:u X: R:r"),
         carryOn},
        {"blank answers and questions are not sent",
         {Entry(R::User, QStringLiteral("u")), Entry(R::Assistant, QStringLiteral(" \n ")),
          Entry(R::User, QStringLiteral(" ")), Entry(R::Assistant, QStringLiteral("a"))},
         QStringLiteral("q"),
         QStringLiteral("U:u A:a"),
         QStringLiteral("Task: q")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AssistantRequest request;
        request.History = c.history;
        request.Task = c.task;
        const auto messages = AssistantService::Messages(request);
        EXPECT_EQ(Shape(messages), c.shape);
        EXPECT_TRUE(messages.back().Text.contains(QLatin1Char('\n') + c.taskLine + QStringLiteral("\nEND CONTEXT")));
    }
}

TEST(AssistantServiceMessages, OnlyTheCurrentImagesTravelAndEveryTextIsScrubbed)
{
    const AssistantImage old{QStringLiteral("image/png"), QStringLiteral("AAAA")};
    const AssistantImage now{QStringLiteral("image/gif"), QStringLiteral("BBBB")};
    AssistantRequest request;
    AssistantMessage question = Entry(AssistantRole::User, QStringLiteral("my password=hunter2"));
    question.Images = std::vector{old};
    AssistantMessage call = Entry(AssistantRole::Action, QString());
    call.Action = QStringLiteral("list_secrets");
    call.Arguments = QStringLiteral(R"({"connection":"Server=x;Password=hunter2"})");
    request.History = {question, call, Entry(AssistantRole::Result, QStringLiteral("token=abc123456789"))};
    request.Images = std::vector{now};

    const auto messages = AssistantService::Messages(request);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_FALSE(messages[0].Images);
    EXPECT_EQ(messages[1].Action, std::optional<QString>(QStringLiteral("list_secrets")));
    for (const auto &message : messages) {
        EXPECT_FALSE(message.Text.contains(QStringLiteral("hunter2")));
        EXPECT_FALSE(message.Arguments.value_or(QString()).contains(QStringLiteral("hunter2")));
    }
    EXPECT_FALSE(messages[2].Text.contains(QStringLiteral("abc123456789")));
    EXPECT_EQ(messages[3].Images, std::optional<std::vector<AssistantImage>>(std::vector{now}));
    EXPECT_EQ(messages[3].Role, AssistantRole::User);
    EXPECT_FALSE(messages[3].CallId);
}

TEST(AssistantServiceMessages, ReadOnlyActionsKeepTheirNamesWhileValuesStayMasked)
{
    const QString schema =
        QStringLiteral(R"({"type":"object","properties":{"vault":{"type":"string"},"secret":{"type":"string"},)"
                       R"("vaults":{"type":"array","items":{"type":"string"}}}})");
    const std::vector<AssistantAction> offered{{QStringLiteral("show_history"), QString(), schema, false},
                                               {QStringLiteral("set_secret"), QString(), schema, true}};
    struct Case
    {
        const char *name;
        QString action;
        QString arguments;
        QString result;
        QString sentArguments;
        QString sentResult;
    };
    const std::vector<Case> cases{
        {"names and states of a read-only action", QStringLiteral("show_history"),
         QStringLiteral(R"({"vault":"kv-a","secret":"ApiKey","vaults":["Password","kv-b"]})"),
         QStringLiteral("kv-a: 2 of 2 secrets\nApiKey: enabled, updated 2026-01-01\nPassword: kv-a A, kv-b B\n"
                        "kv-a, client-secret: does not match the pattern"),
         QStringLiteral(R"({"vault":"kv-a","secret":"ApiKey","vaults":["Password","kv-b"]})"),
         QStringLiteral("kv-a: 2 of 2 secrets\nApiKey: enabled, updated 2026-01-01\nPassword: kv-a A, kv-b B\n"
                        "kv-a, client-secret: does not match the pattern")},
        {"values among the names of a read-only action", QStringLiteral("show_history"),
         QStringLiteral(R"({"secret":"pwd=Hunter2Secret","password":"Hunter2Secret","x":"api key: Hunter2Secret",)"
                        R"("vault":{"password":"Hunter2Secret"}})"),
         QStringLiteral("ApiKey: enabled, pwd=Hunter2Secret\nnote Password: Hunter2Secret\n"
                        "-----BEGIN PRIVATE KEY-----\nApiKey: Hunter2Secret\n-----END PRIVATE KEY-----"),
         QStringLiteral(R"({"secret":"pwd=***","password":"***","x":"api key: ***","vault":{"password":"***"}})"),
         QStringLiteral("ApiKey: enabled, pwd=***\nnote Password: ***\n"
                        "-----BEGIN PRIVATE KEY-----***-----END PRIVATE KEY-----")},
        {"an action that changes something", QStringLiteral("set_secret"),
         QStringLiteral(R"({"secret":"Hunter2Secret"})"), QStringLiteral("Password: Hunter2Secret"),
         QStringLiteral(R"({"secret":"***"})"), QStringLiteral("Password: ***")},
        {"an action not offered", QStringLiteral("other"), QStringLiteral(R"({"secret":"Hunter2Secret"})"),
         QStringLiteral("Password: Hunter2Secret"), QStringLiteral(R"({"secret":"***"})"),
         QStringLiteral("Password: ***")},
        {"arguments that are not JSON", QStringLiteral("show_history"), QStringLiteral(R"({"secret":"Hunter2Secret")"),
         QStringLiteral("ApiKey: enabled"), QStringLiteral(R"({"secret":"***")"), QStringLiteral("ApiKey: enabled")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AssistantMessage call = Entry(AssistantRole::Action, QString());
        call.Action = c.action;
        call.Arguments = c.arguments;
        AssistantRequest request;
        request.History = {Entry(AssistantRole::User, QStringLiteral("u")), call,
                           Entry(AssistantRole::Result, c.result)};
        request.Actions = offered;
        const auto messages = AssistantService::Messages(request);
        ASSERT_EQ(messages.size(), 4u);
        EXPECT_EQ(messages[1].Arguments, std::optional<QString>(c.sentArguments));
        EXPECT_EQ(messages[2].Text, c.sentResult);
    }
}
