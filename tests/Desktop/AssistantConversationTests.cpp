#include "support/TestEnvironment.h"

#include "Tarnwick.Desktop/ViewModels/AssistantMessageViewModel.h"
#include "Tarnwick.Desktop/ViewModels/AssistantViewModel.h"

#include "Tarnwick.Assistant/AssistantException.h"
#include "Tarnwick.Assistant/AssistantService.h"
#include "Tarnwick.Core/Async/CompletionEvent.h"
#include "Tarnwick.Core/Errors.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <deque>
#include <map>

using namespace Tarnwick::Desktop;
using namespace Tarnwick::Assistant;
using Tarnwick::Testing::Await;
using Tarnwick::Testing::Pump;
using Tarnwick::Testing::WaitUntil;

namespace {

class MemoryStore final : public Tarnwick::Core::ISecretStore
{
public:
    std::optional<QString> Get(const QString &key) override
    {
        const auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    void Set(const QString &key, const QString &value) override { values[key] = value; }
    bool Remove(const QString &key) override { return values.erase(key) > 0; }

    std::map<QString, QString> values;
};

// Answers each request with the next scripted reply, streaming its text in pieces, and keeps
// the messages of every request.
class ScriptedProvider final : public IAssistantProvider
{
public:
    struct Step
    {
        QStringList pieces;
        std::vector<AssistantCall> calls;
        bool hang = false; // waits until stopped, after the pieces
        bool refused = false;
        std::optional<QString> stopReason;
    };

    QCoro::Task<AssistantReply> AskAsync(AssistantSettings, QString, QString, std::vector<AssistantMessage> messages,
                                         std::vector<AssistantAction> actions, AssistantTextCallback onText,
                                         std::stop_token stop) override
    {
        requests.push_back(messages);
        offered = actions;
        if (steps.empty())
            throw AssistantException(QStringLiteral("No more steps."));
        const Step step = steps.front();
        steps.pop_front();
        for (const QString &piece : step.pieces)
            co_await onText(piece);
        if (step.hang) {
            Tarnwick::Core::Async::CompletionEvent never;
            co_await never.WaitAsync(stop);
        }
        AssistantReply reply;
        reply.Text = step.pieces.join(QString());
        reply.Model = QStringLiteral("model-x");
        reply.Refused = step.refused;
        reply.StopReason = step.stopReason;
        if (!step.calls.empty())
            reply.Calls = step.calls;
        co_return reply;
    }

    QCoro::Task<std::vector<AssistantModel>> ListModelsAsync(AssistantSettings, QString, std::stop_token) override
    {
        co_return std::vector<AssistantModel>{};
    }

    std::deque<Step> steps;
    std::vector<std::vector<AssistantMessage>> requests;
    std::vector<AssistantAction> offered;
};

AssistantCall Call(const char *id, const char *name, const char *arguments = "{}")
{
    return AssistantCall{QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(arguments)};
}

class Conversation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = std::make_shared<MemoryStore>();
        provider = std::make_shared<ScriptedProvider>();
        const QString path = QDir(Tarnwick::Testing::DataFolder()).filePath(QStringLiteral("assistant.json"));
        AssistantSettingsStore settings(path);
        settings.Save(AssistantSettings{AssistantProvider::Anthropic, std::nullopt, QStringLiteral("claude-x")});
        AssistantSecrets(store).Set(AssistantProvider::Anthropic, QStringLiteral("sk-test"));
        service = std::make_shared<AssistantService>(provider, settings, AssistantSecrets(store));
    }

    AssistantActions Actions(std::vector<AssistantAction> offered = {{QStringLiteral("look"), QStringLiteral("Looks."),
                                                                       QStringLiteral("{}"), false},
                                                                      {QStringLiteral("change"), QStringLiteral("Changes."),
                                                                       QStringLiteral("{}"), true}})
    {
        AssistantActions actions;
        actions.Offered = std::move(offered);
        actions.Run = [this](AssistantCall call, std::stop_token) -> QCoro::Task<QString> {
            ran.push_back(call.Name);
            if (call.Arguments == QLatin1String("fail"))
                throw AssistantException(QStringLiteral("It broke."));
            co_return QStringLiteral("result of ") + call.Id;
        };
        return actions;
    }

    std::unique_ptr<AssistantViewModel> Make(bool withActions = true)
    {
        auto vm = std::make_unique<AssistantViewModel>(
            service, [this] { ++contexts; return AssistantContext{QStringLiteral("Tool")}; },
            [this](const QString &text) { copied.push_back(text); return true; },
            withActions ? std::optional(Actions()) : std::nullopt);
        return vm;
    }

    static void Ask(AssistantViewModel &vm, const QString &question)
    {
        vm.SetInput(question);
        ASSERT_TRUE(vm.SendCommand()->CanExecute());
        vm.SendCommand()->Execute();
        ASSERT_TRUE(WaitUntil([&] { return !vm.IsBusy(); }));
    }

    static std::vector<QString> Whos(AssistantViewModel &vm)
    {
        std::vector<QString> whos;
        for (auto *entry : vm.Messages().Rows())
            whos.push_back(entry->Who());
        return whos;
    }

    std::shared_ptr<MemoryStore> store;
    std::shared_ptr<ScriptedProvider> provider;
    std::shared_ptr<AssistantService> service;
    std::vector<QString> ran;
    std::vector<QString> copied;
    int contexts = 0;
};

} // namespace

TEST(AssistantEntries, KindsAndComputedMembers)
{
    AssistantMessageViewModel user(true, QStringLiteral("Why?"));
    AssistantMessageViewModel answer(false, QString());
    AssistantMessageViewModel action(Call("c1", "list_secrets", R"({"vault":"kv one"})"), QString());
    EXPECT_EQ(user.Who(), QStringLiteral("You"));
    EXPECT_EQ(answer.Who(), QStringLiteral("Assistant"));
    EXPECT_EQ(action.Who(), QStringLiteral("Action: list_secrets"));
    EXPECT_TRUE(answer.IsAnswer());
    EXPECT_FALSE(action.IsAnswer());
    EXPECT_TRUE(action.IsAction());
    EXPECT_EQ(action.Arguments(), QStringLiteral("vault: kv one"));

    EXPECT_FALSE(user.CanCopy());
    EXPECT_FALSE(answer.CanCopy());
    QSignalSpy canCopy(&answer, &AssistantMessageViewModel::canCopyChanged);
    answer.SetText(QStringLiteral("Hi"));
    EXPECT_TRUE(answer.CanCopy());
    EXPECT_EQ(canCopy.count(), 1);
    EXPECT_FALSE(action.CanCopy());
    action.SetResult(QString());
    EXPECT_FALSE(action.CanCopy());
    action.SetResult(QStringLiteral("done"));
    EXPECT_TRUE(action.CanCopy());
}

TEST(AssistantEntries, TextKeepsEarlierBlocksInPlace)
{
    AssistantMessageViewModel answer(false, QString());
    answer.SetText(QStringLiteral("Run:\n```sh\necho"));
    ASSERT_EQ(answer.Blocks().Count(), 2);
    AssistantBlockViewModel *prose = answer.Blocks().At(0);
    AssistantBlockViewModel *code = answer.Blocks().At(1);
    answer.SetText(answer.Text() + QStringLiteral(" 1\n```\nDone."));
    ASSERT_EQ(answer.Blocks().Count(), 3);
    EXPECT_EQ(answer.Blocks().At(0), prose);
    EXPECT_EQ(answer.Blocks().At(1), code);
    EXPECT_EQ(code->Text(), QStringLiteral("echo 1"));
    EXPECT_EQ(answer.Blocks().At(2)->Text(), QStringLiteral("Done."));
    answer.SetText(QStringLiteral("Only prose."));
    ASSERT_EQ(answer.Blocks().Count(), 1);
    EXPECT_EQ(answer.Blocks().At(0), prose);
    EXPECT_FALSE(prose->IsCode());
}

TEST(AssistantEntries, TheFirstDecisionStandsAndResumesLater)
{
    AssistantMessageViewModel entry(Call("c1", "change"), QString());
    // Made before anyone waits: the next wait answers it.
    entry.Decide(false, QStringLiteral("  do it tomorrow  "));
    entry.Run();
    const auto decision = Await(entry.DecisionAsync({}));
    EXPECT_FALSE(decision.Run);
    EXPECT_EQ(decision.Text, QStringLiteral("do it tomorrow"));
    EXPECT_FALSE(entry.IsPending());

    AssistantMessageViewModel waiting(Call("c2", "change"), QString());
    bool resumed = false;
    auto wait = [](AssistantMessageViewModel *e, bool *resumed) -> QCoro::Task<void> {
        co_await e->DecisionAsync({});
        *resumed = true;
    }(&waiting, &resumed);
    EXPECT_TRUE(waiting.IsPending());
    waiting.RunCommand()->Execute();
    EXPECT_FALSE(resumed) << "resumed inside Run";
    EXPECT_TRUE(WaitUntil([&] { return resumed; }));
    EXPECT_FALSE(waiting.IsPending());

    AssistantMessageViewModel stopped(Call("c3", "change"), QString());
    std::stop_source stop;
    bool canceled = false;
    auto cancelled = [](AssistantMessageViewModel *e, std::stop_token token, bool *canceled) -> QCoro::Task<void> {
        try {
            co_await e->DecisionAsync(token);
        } catch (const Tarnwick::Core::OperationCanceled &) {
            *canceled = true;
        }
    }(&stopped, stop.get_token(), &canceled);
    stop.request_stop();
    EXPECT_TRUE(WaitUntil([&] { return canceled; }));
    EXPECT_FALSE(stopped.IsPending());
}

TEST_F(Conversation, AnAnswerStreamsInAndEntersTheNextHistory)
{
    auto vm = Make();
    EXPECT_TRUE(vm->IsSetUp());
    EXPECT_EQ(vm->Using(), QStringLiteral("Anthropic, claude-x"));
    EXPECT_FALSE(vm->SendCommand()->CanExecute()) << "blank question";
    provider->steps.push_back({{QStringLiteral("Hel"), QStringLiteral("lo")}, {}, false, false, {}});
    provider->steps.push_back({{QStringLiteral("Again")}, {}, false, true, {}});
    provider->steps.push_back({{QStringLiteral("Cut")}, {}, false, false, QStringLiteral("max_tokens")});
    Ask(*vm, QStringLiteral("  What is this?  "));
    ASSERT_EQ(vm->Messages().Count(), 2);
    EXPECT_EQ(vm->Messages().At(0)->Text(), QStringLiteral("What is this?"));
    EXPECT_EQ(vm->Messages().At(1)->Text(), QStringLiteral("Hello"));
    EXPECT_FALSE(vm->Messages().At(1)->Note());
    EXPECT_TRUE(vm->Input().isEmpty());
    EXPECT_FALSE(vm->Error());

    Ask(*vm, QStringLiteral("And?"));
    EXPECT_EQ(vm->Messages().At(3)->Note(), QStringLiteral("model-x would not answer this."));
    Ask(*vm, QStringLiteral("More"));
    EXPECT_EQ(vm->Messages().At(5)->Note(), QStringLiteral("Cut short at the model's limit. Ask for the rest."));
    // The second request carries the first question and answer before its CONTEXT entry.
    const auto &second = provider->requests[1];
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0].Text, QStringLiteral("What is this?"));
    EXPECT_EQ(second[1].Role, AssistantRole::Assistant);
    EXPECT_EQ(second[1].Text, QStringLiteral("Hello"));
    EXPECT_EQ(contexts, 3);

    vm->Copy(vm->Messages().At(1));
    vm->Copy(vm->Messages().At(0)); // a question copies its text too when asked
    vm->CopyText(QString());
    EXPECT_EQ(copied, (std::vector<QString>{QStringLiteral("Hello"), QStringLiteral("What is this?")}));

    vm->SetInput(QStringLiteral("typed"));
    vm->ClearCommand()->Execute();
    EXPECT_TRUE(vm->IsEmpty());
    EXPECT_EQ(vm->Input(), QStringLiteral("typed"));
}

TEST_F(Conversation, TwoCallsThenASecondRoundThenAnAnswer)
{
    auto vm = Make();
    provider->steps.push_back(
        {{QStringLiteral("Let me look.")}, {Call("a", "look"), Call("b", "nothing_like_it")}, false, false, {}});
    provider->steps.push_back({{QStringLiteral("Thrown away.")}, {Call("c", "Look")}, false, false, {}});
    provider->steps.push_back({{QStringLiteral("Done.")}, {}, false, false, {}});
    Ask(*vm, QStringLiteral("Check"));

    EXPECT_EQ(Whos(*vm), (std::vector<QString>{QStringLiteral("You"), QStringLiteral("Action: look"),
                                                QStringLiteral("Action: nothing_like_it"), QStringLiteral("Action: Look"),
                                                QStringLiteral("Assistant")}));
    EXPECT_EQ(vm->Messages().At(1)->Text(), QStringLiteral("Let me look."));
    EXPECT_EQ(vm->Messages().At(1)->Result(), QStringLiteral("result of a"));
    EXPECT_TRUE(vm->Messages().At(2)->Text().isEmpty());
    EXPECT_EQ(vm->Messages().At(2)->Result(), QStringLiteral("There is no action called nothing_like_it."));
    EXPECT_EQ(vm->Messages().At(3)->Result(), QStringLiteral("There is no action called Look."));
    EXPECT_EQ(vm->Messages().At(4)->Text(), QStringLiteral("Done."));
    EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("look")});

    ASSERT_EQ(provider->requests.size(), 3u);
    // Second request: the question, then a call and result per call, then CONTEXT.
    const auto &second = provider->requests[1];
    ASSERT_EQ(second.size(), 6u);
    EXPECT_EQ(second[0].Role, AssistantRole::User);
    EXPECT_EQ(second[0].Text, QStringLiteral("Check"));
    EXPECT_EQ(second[1].Role, AssistantRole::Action);
    EXPECT_EQ(second[1].Text, QStringLiteral("Let me look."));
    EXPECT_EQ(second[1].CallId, QStringLiteral("a"));
    EXPECT_EQ(second[2].Role, AssistantRole::Result);
    EXPECT_EQ(second[2].Text, QStringLiteral("result of a"));
    EXPECT_EQ(second[4].Text, QStringLiteral("There is no action called nothing_like_it."));
    // The text that streamed before the second round's call is sent nowhere.
    for (const auto &message : provider->requests[2])
        EXPECT_FALSE(message.Text.contains(QStringLiteral("Thrown away.")));
    EXPECT_EQ(provider->offered.size(), 2u);

    // The next question's history has both entries of each action.
    const auto history = vm->History();
    ASSERT_EQ(history.size(), 8u);
    EXPECT_EQ(history[7].Text, QStringLiteral("Done."));
}

TEST_F(Conversation, TwoEqualCallsGiveTheTextToTheFirstOnly)
{
    auto vm = Make();
    provider->steps.push_back({{QStringLiteral("Twice.")}, {Call("a", "look"), Call("a", "look")}, false, false, {}});
    provider->steps.push_back({{QStringLiteral("Ok.")}, {}, false, false, {}});
    Ask(*vm, QStringLiteral("Check"));
    EXPECT_EQ(vm->Messages().At(1)->Text(), QStringLiteral("Twice."));
    EXPECT_TRUE(vm->Messages().At(2)->Text().isEmpty());
}

TEST_F(Conversation, TheEighthRoundOfActionsTakesTheQuestionBack)
{
    auto vm = Make();
    provider->steps.push_back({{QStringLiteral("Earlier.")}, {}, false, false, {}});
    Ask(*vm, QStringLiteral("First"));
    for (int i = 0; i < 8; ++i)
        provider->steps.push_back({{}, {Call("x", "look")}, false, false, {}});
    Ask(*vm, QStringLiteral("Loop"));
    EXPECT_EQ(ran.size(), 7u);
    EXPECT_EQ(vm->Error(), QStringLiteral("The assistant asked for 8 rounds of actions without answering. Ask "
                                          "again, more narrowly."));
    EXPECT_EQ(vm->Messages().Count(), 2);
    EXPECT_EQ(vm->Input(), QStringLiteral("Loop"));
    EXPECT_FALSE(vm->IsBusy());
}

TEST_F(Conversation, AFailingActionGoesBackToTheModel)
{
    auto vm = Make();
    provider->steps.push_back({{}, {Call("a", "look", "fail")}, false, false, {}});
    provider->steps.push_back({{QStringLiteral("Sorry.")}, {}, false, false, {}});
    Ask(*vm, QStringLiteral("Check"));
    EXPECT_EQ(vm->Messages().At(1)->Result(), QStringLiteral("The action failed: It broke."));
    EXPECT_EQ(vm->Messages().At(1)->Note(), QStringLiteral("Failed."));
    EXPECT_EQ(provider->requests[1][2].Text, QStringLiteral("The action failed: It broke."));
    vm->Copy(vm->Messages().At(1));
    EXPECT_EQ(copied, std::vector<QString>{QStringLiteral("The action failed: It broke.")});
}

TEST_F(Conversation, ImagesGoWithTheFirstRequestOnly)
{
    auto vm = Make();
    EXPECT_FALSE(vm->AddImage(QStringLiteral("image/bmp"), QByteArray("BM", 2)));
    EXPECT_TRUE(vm->Error());
    EXPECT_FALSE(vm->HasAttached());
    ASSERT_TRUE(vm->AddImage(QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\n", 8)));
    EXPECT_FALSE(vm->Error()) << "an attached image clears the error";
    EXPECT_TRUE(vm->SendCommand()->CanExecute()) << "an image alone can be asked about";
    provider->steps.push_back({{}, {Call("a", "look")}, false, false, {}});
    provider->steps.push_back({{QStringLiteral("A chart.")}, {}, false, false, {}});
    provider->steps.push_back({{QStringLiteral("Yes.")}, {}, false, false, {}});
    Ask(*vm, QString());
    EXPECT_EQ(vm->Messages().At(0)->Text(), QStringLiteral("What does this show?"));
    EXPECT_TRUE(vm->Messages().At(0)->HasImages());
    EXPECT_FALSE(vm->HasAttached());
    ASSERT_TRUE(provider->requests[0].back().Images);
    EXPECT_EQ(provider->requests[0].back().Images->size(), 1u);
    EXPECT_TRUE(provider->requests[0].back().Text.contains(QStringLiteral("What does this show?")));
    EXPECT_FALSE(provider->requests[1].back().Images);
    Ask(*vm, QStringLiteral("Sure?"));
    for (const auto &message : provider->requests[2])
        EXPECT_FALSE(message.Images);
}

TEST_F(Conversation, StopWhileStreamingTakesTheQuestionBack)
{
    auto vm = Make();
    provider->steps.push_back({{QStringLiteral("Earlier.")}, {}, false, false, {}});
    Ask(*vm, QStringLiteral("First"));
    ASSERT_TRUE(vm->AddImage(QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\n", 8)));
    provider->steps.push_back({{QStringLiteral("Half an ans")}, {}, true, false, {}});
    vm->SetInput(QStringLiteral("Second"));
    vm->SendCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return vm->Messages().Count() == 4 && !vm->Messages().At(3)->Text().isEmpty(); }));
    EXPECT_FALSE(vm->ClearCommand()->CanExecute());
    EXPECT_FALSE(vm->SendCommand()->CanExecute());
    ASSERT_TRUE(vm->AskCancelCommand()->CanExecute());
    vm->AskCancelCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsBusy(); }));
    EXPECT_EQ(vm->Error(), QStringLiteral("Stopped."));
    EXPECT_EQ(vm->Messages().Count(), 2);
    EXPECT_EQ(vm->Messages().At(1)->Text(), QStringLiteral("Earlier."));
    EXPECT_EQ(vm->Input(), QStringLiteral("Second"));
    EXPECT_EQ(vm->Attached().Count(), 1);
}

TEST_F(Conversation, AnActionThatChangesSomethingWaitsForTheUser)
{
    auto vm = Make();
    // Skipped with a typed text, run, then stopped while waiting.
    provider->steps.push_back({{}, {Call("a", "change")}, false, false, {}});
    provider->steps.push_back({{}, {Call("b", "change")}, false, false, {}});
    provider->steps.push_back({{QStringLiteral("Ok.")}, {}, false, false, {}});
    vm->SetInput(QStringLiteral("Fix it"));
    vm->SendCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return vm->Pending() != nullptr; }));
    EXPECT_TRUE(vm->Pending()->IsPending());
    EXPECT_FALSE(vm->SendCommand()->CanExecute()) << "nothing typed";
    vm->SetInput(QStringLiteral("  not now  "));
    ASSERT_TRUE(vm->SendCommand()->CanExecute());
    vm->SendCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return vm->Messages().Count() == 3 && vm->Pending(); }));
    EXPECT_EQ(vm->Messages().At(1)->Result(), QStringLiteral("The user did not run this and said: not now"));
    EXPECT_EQ(vm->Messages().At(1)->Note(), QStringLiteral("Skipped. You said: not now"));
    vm->Pending()->RunCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsBusy(); }));
    EXPECT_EQ(vm->Messages().At(2)->Result(), QStringLiteral("result of b"));
    EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("change")});

    provider->steps.push_back({{}, {Call("c", "change")}, false, false, {}});
    vm->SetInput(QStringLiteral("Again"));
    vm->SendCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return vm->Pending() != nullptr; }));
    vm->AskCancelCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsBusy(); }));
    EXPECT_EQ(vm->Error(), QStringLiteral("Stopped."));
    EXPECT_EQ(vm->Pending(), nullptr);
    EXPECT_EQ(vm->Messages().Count(), 4);
    EXPECT_EQ(vm->Input(), QStringLiteral("Again"));
}

TEST_F(Conversation, WithoutSettingsItIsNotSetUpAndTheQuestionComesBack)
{
    store->values.clear();
    auto vm = Make(false);
    EXPECT_FALSE(vm->IsSetUp());
    EXPECT_EQ(vm->Using(), QStringLiteral("Anthropic, claude-x"));
    Ask(*vm, QStringLiteral("Hello?"));
    EXPECT_TRUE(vm->IsEmpty());
    ASSERT_TRUE(vm->Error());
    EXPECT_FALSE(vm->Error()->isEmpty());
    EXPECT_EQ(vm->Input(), QStringLiteral("Hello?"));
}
