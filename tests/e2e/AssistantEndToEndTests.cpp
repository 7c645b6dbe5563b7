#include "MainWindowFixture.h"

#include "support/TestEnvironment.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/MainViewModel.h"

#include "Tarnwick.Desktop/ViewModels/AssistantViewModel.h"

#include <QFile>
#include <QTest>

using namespace std::chrono_literals;
using namespace Tarnwick;
using namespace Tarnwick::Testing;
using Desktop::AssistantMessageViewModel;

namespace {

const QString Canary = QStringLiteral("canary-5d1e08-never-sent");
const QString ProviderKey = QStringLiteral("sk-ant-e2e-0c4f7a");

class AssistantEndToEndTest : public MainWindowTest
{
protected:
    void TearDown() override
    {
        QTest::qWait(300);
        MainWindowTest::TearDown();
    }

    Desktop::AssistantViewModel &Assistant() { return *app->Main().Assistant(); }

    std::vector<AssistantMessageViewModel *> Entries() { return Assistant().Messages().Rows(); }

    static void TypeInto(QQuickWindow *window, const QString &text)
    {
        for (QChar c : text)
            QTest::keyClick(window, c.toLatin1());
        Pump();
    }
};

// The whole path a new user takes: set the key up from the panel's card, ask about the open
// vault, watch the answer stream in after two read-only actions ran, all while a secret value is
// shown in the editor. Nothing the provider receives holds that value.
TEST_F(AssistantEndToEndTest, SetUpAskAndRunActionsWithoutAShownValueReachingTheProvider)
{
    Start();
    azure->vaults[2]->AddSecret("canary-secret", Canary.toStdString()); // KV-Identity
    azure->vaults[0]->AddSecret("canary-secret", Canary.toStdString()); // kv-payments-prod
    SignInThroughThePanel();
    Click(Find("vault:KV-Identity"));
    ASSERT_TRUE(WaitUntil([&] { return EditorRow("canary-secret") && !app->Main().Editor()->IsLoading(); }));
    Pump();
    Click(InEditorRow("canary-secret", "eyeButton"));
    ASSERT_TRUE(WaitUntil([&] { return EditorRow("canary-secret")->IsShown(); }));
    EXPECT_EQ(EditorRow("canary-secret")->Value(), std::optional<QString>(Canary));

    // The status bar's toggle opens the dock with its set-up card.
    EXPECT_FALSE(Shows("assistantDock"));
    Click(Find("assistantToggle"));
    ASSERT_TRUE(WaitUntil([&] { return Shows("setUpCard"); }));
    EXPECT_FALSE(Shows("emptyHint"));

    // The card's button opens the settings; the key and the fake's address, then Enter saves.
    Click(Find("setUpButton"));
    QQuickWindow *settings = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (settings = Showing(QStringLiteral("AI Assistant"))) != nullptr; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    Click(In(settings, "keyBox"));
    TypeInto(settings, ProviderKey);
    Click(In(settings, "endpointBox"));
    TypeInto(settings, azure->assistant.BaseUrl());
    QTest::keyClick(settings, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return Showing(QStringLiteral("AI Assistant")) == nullptr; }));
    EXPECT_EQ(azure->assistantKeys->values.size(), 1u);
    ASSERT_TRUE(WaitUntil([&] { return Shows("emptyHint") && !Shows("setUpCard"); }));
    // The question box takes the keyboard once the dialog has closed.
    ASSERT_TRUE(WaitUntil([&] { return Window()->activeFocusItem() == Find("question"); }));
    EXPECT_TRUE(TextOf("usingLabel").contains(QStringLiteral("Anthropic"))) << TextOf("usingLabel").toStdString();

    // The model first asks for two actions, then answers in four pieces a moment apart.
    azure->assistant.AnswerStream(
        FakeAssistantProviders::Messages,
        FakeAssistantProviders::AnthropicAnswer(
            {"Let me look."}, {{"list_secrets", R"({"vault":"KV-Identity"})"},
                               {"compare_vaults", R"({"vaults":["KV-Identity","kv-payments-prod"],"values":true})"}}));
    const std::vector<std::string> pieces = {"KV-Identity holds ", "`canary-secret` and `secret-1`. ",
                                             "Both are also in kv-payments-prod, ", "with the same canary value."};
    azure->assistant.AnswerStream(FakeAssistantProviders::Messages,
                                  FakeAssistantProviders::AnthropicAnswer(pieces, {}, 250ms));

    Click(Find("question"));
    Type("What is in KV-Identity?");
    Key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return Assistant().IsBusy(); }));
    EXPECT_TRUE(Shows("stopButton"));

    // The answer shows while it streams: its first piece before its last.
    AssistantMessageViewModel *answer = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        const auto entries = Entries();
        if (entries.empty() || !entries.back()->IsAnswer() || entries.back()->Text().isEmpty())
            return false;
        answer = entries.back();
        return answer->Text().startsWith(QStringLiteral("KV-Identity holds"));
    }));
    EXPECT_TRUE(Assistant().IsBusy());
    EXPECT_FALSE(answer->Text().endsWith(QStringLiteral("canary value.")));
    ASSERT_TRUE(WaitUntil([&] { return !Assistant().IsBusy(); }));
    Pump(20);
    EXPECT_EQ(Assistant().Error(), std::nullopt);

    // The question, the two actions with their results, the answer.
    const auto entries = Entries();
    ASSERT_GE(entries.size(), 4u);
    EXPECT_TRUE(entries.front()->IsUser());
    EXPECT_EQ(entries.front()->Text(), "What is in KV-Identity?");
    std::vector<AssistantMessageViewModel *> actions;
    for (auto *entry : entries) {
        if (entry->IsAction())
            actions.push_back(entry);
    }
    ASSERT_EQ(actions.size(), 2u);
    ASSERT_TRUE(actions[0]->Result().has_value());
    EXPECT_TRUE(actions[0]->Result()->startsWith(QStringLiteral("KV-Identity: 2 of 2 secrets\n")))
        << actions[0]->Result()->toStdString();
    ASSERT_TRUE(actions[1]->Result().has_value());
    EXPECT_TRUE(actions[1]->Result()->startsWith(QStringLiteral("Compared KV-Identity, kv-payments-prod by value")))
        << actions[1]->Result()->toStdString();
    EXPECT_EQ(entries.back()->Text().toStdString(), pieces[0] + pieces[1] + pieces[2] + pieces[3]);

    // The panel shows it: the results as plain text, the answer with its inline code.
    bool resultShown = false;
    for (QQuickItem *item : AllIn(Window(), "result"))
        resultShown = resultShown || (item->isVisible() && item->property("text").toString() == *actions[0]->Result());
    EXPECT_TRUE(resultShown);
    bool answerShown = false;
    for (QQuickItem *item : AllIn(Window(), "prose")) {
        const QString text = item->property("text").toString();
        answerShown =
            answerShown || (item->isVisible() && text.contains(QStringLiteral("with the same canary value.")) &&
                            text.contains(QStringLiteral("canary-secret</")));
    }
    EXPECT_TRUE(answerShown);
    SaveScreenshots("assistant-e2e-answer");

    // The provider got the key and the secrets' names, the actions' results in the second
    // request, and never the value on the screen.
    const auto asked = azure->assistant.Requests("POST", FakeAssistantProviders::Messages);
    ASSERT_EQ(asked.size(), 2u);
    for (const FakeRequest &request : asked) {
        EXPECT_EQ(request.Header("x-api-key"), std::optional<std::string>(ProviderKey.toStdString()));
        EXPECT_NE(request.body.find("canary-secret"), std::string::npos);
    }
    EXPECT_NE(asked[1].body.find("KV-Identity: 2 of 2 secrets"), std::string::npos);
    for (const FakeRequest &request : azure->assistant.Requests()) {
        EXPECT_EQ(request.body.find(Canary.toStdString()), std::string::npos) << request.path;
        for (const auto &[name, value] : request.headers)
            EXPECT_EQ(value.find(Canary.toStdString()), std::string::npos) << name;
    }
    // The key stays in the protected store; neither it nor the value is in any file.
    ExpectNowhere(ProviderKey);
    ExpectNowhere(Canary);
    QFile saved(azure->DataFolder() + QStringLiteral("/assistant.json"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains(azure->assistant.BaseUrl().toUtf8()));
}

} // namespace
