#include "ViewTestFixture.h"

#include "support/TestEnvironment.h"

#include "Tarnwick.Desktop/Services/DialogService.h"
#include "Tarnwick.Desktop/Views/WindowPresenter.h"

#include <QQuickItem>
#include <QTest>

using namespace Tarnwick::Desktop;
using Tarnwick::Testing::Await;
using Tarnwick::Testing::ViewTest;
using Tarnwick::Testing::WaitUntil;

namespace {

class ConfirmWindowTest : public ViewTest
{
protected:
    QQuickWindow *Open()
    {
        return ShowWindow(QStringLiteral("Views/ConfirmWindow.qml"),
                          {{QStringLiteral("question"), QStringLiteral("Delete secret db-password?")},
                           {QStringLiteral("detail"), QStringLiteral("It can be recovered from Deleted secrets.")}});
    }
};

TEST_F(ConfirmWindowTest, ShowsTheQuestionAndTheDetail)
{
    auto *window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), QStringLiteral("Tarnwick"));
    EXPECT_EQ(window->width(), 480);
    EXPECT_EQ(Find(window, QStringLiteral("questionText"))->property("text").toString(),
              QStringLiteral("Delete secret db-password?"));
    SaveScreenshots(window, QStringLiteral("confirm-window"));
}

TEST_F(ConfirmWindowTest, MarkupInTheQuestionIsShownAsText)
{
    auto *window = ShowWindow(QStringLiteral("Views/ConfirmWindow.qml"),
                              {{QStringLiteral("question"), QStringLiteral("Delete secret <b>x</b>?")},
                               {QStringLiteral("detail"), QStringLiteral("<i>x</i>")}});
    ASSERT_NE(window, nullptr);
    auto *question = Find(window, QStringLiteral("questionText"));
    auto *detail = Find(window, QStringLiteral("detailText"));
    // As rich text, the tags would take no room and the lines would have the text's few letters.
    question->setProperty("wrapMode", 0);
    detail->setProperty("wrapMode", 0);
    const qreal questionWidth = question->implicitWidth();
    const qreal detailWidth = detail->implicitWidth();
    question->setProperty("text", QStringLiteral("Delete secret x?"));
    detail->setProperty("text", QStringLiteral("x"));
    EXPECT_GT(questionWidth, question->implicitWidth() + 10);
    EXPECT_GT(detailWidth, 3 * detail->implicitWidth());
}

// No is the default and the cancel answer; a focused Yes takes Enter for itself.
TEST_F(ConfirmWindowTest, KeysAnswer)
{
    struct Case
    {
        const char *name;
        bool focusYes;
        Qt::Key key;
        bool answer;
    };
    const std::vector<Case> cases{
        {"Enter with nothing focused", false, Qt::Key_Return, false},
        {"keypad Enter", false, Qt::Key_Enter, false},
        {"Escape", false, Qt::Key_Escape, false},
        {"Escape with Yes focused", true, Qt::Key_Escape, false},
        {"Enter on a focused Yes", true, Qt::Key_Return, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *window = Open();
        ASSERT_NE(window, nullptr);
        if (c.focusYes)
            Find(window, QStringLiteral("yesButton"))->forceActiveFocus();
        Key(window, c.key);
        EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
        EXPECT_EQ(window->property("answer"), QVariant(c.answer));
    }
}

// Enter answers No, and No shows it with the focus ring as soon as the window is up.
TEST_F(ConfirmWindowTest, NoCarriesTheFocusRingWhenItOpens)
{
    auto *window = Open();
    ASSERT_NE(window, nullptr);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto *no = Find(window, QStringLiteral("noButton"));
    EXPECT_TRUE(WaitUntil([&] { return no->property("visualFocus").toBool(); }));
    EXPECT_FALSE(Find(window, QStringLiteral("yesButton"))->property("visualFocus").toBool());
    SaveScreenshots(window, QStringLiteral("confirm-window-focus"));
    Key(window, Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(window->property("answer"), QVariant(false));
}

TEST_F(ConfirmWindowTest, YesClickedAnswersYes)
{
    auto *window = Open();
    ASSERT_NE(window, nullptr);
    Click(Find(window, QStringLiteral("yesButton")));
    EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(window->property("answer"), QVariant(true));
}

// Through the dialog service, as every screen asks: the frame's close answers No too.
TEST_F(ConfirmWindowTest, TheServiceAnswersThroughTheWindow)
{
    auto owner = std::make_unique<QQuickWindow>();
    owner->resize(640, 480);
    owner->show();
    WindowPresenter presenter(Engine());
    DialogService dialogs([&] { return owner.get(); },
                          [&](QWindow *o, ConfirmRequest r) { return presenter.ConfirmAsync(o, std::move(r)); });

    struct Case
    {
        const char *name;
        std::function<void(QQuickWindow *)> act;
        bool answer;
    };
    const std::vector<Case> cases{
        {"Yes", [this](QQuickWindow *w) { Click(Find(w, QStringLiteral("yesButton"))); }, true},
        {"No", [this](QQuickWindow *w) { Click(Find(w, QStringLiteral("noButton"))); }, false},
        {"frame", [](QQuickWindow *w) { w->close(); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = dialogs.ConfirmAsync(QStringLiteral("Restart app web-1?"), std::nullopt);
        QQuickWindow *window = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (window = ShowingWindow(QStringLiteral("Tarnwick"))) != nullptr; }));
        EXPECT_EQ(window->transientParent(), owner.get());
        EXPECT_EQ(FindObject(window, QStringLiteral("detailText"))->property("text").toString(), QString());
        c.act(window);
        EXPECT_EQ(Await(std::move(answer)), c.answer);
    }
}

} // namespace
