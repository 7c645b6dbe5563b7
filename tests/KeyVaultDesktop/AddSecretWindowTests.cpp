#include "DialogsWindowFixture.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultWindows.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/AddSecretViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/DeletedSecretsViewModel.h"

#include "Tarnwick.Core/Async/Spawn.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

namespace Tarnwick::Testing {

namespace {

using KeyVault::Desktop::AddSecretViewModel;

class AddSecretWindowTest : public DialogsWindowTest
{
public:
    AddSecretViewModel *Make()
    {
        return Keep(std::make_unique<AddSecretViewModel>(TestVault(), std::vector<QString>{QStringLiteral("Taken")},
                                                         *services, [this] { ++callbacks; }));
    }

    static std::function<std::vector<Vault::SecretAddResult>()> Added()
    {
        return [] {
            Vault::SecretAddResult result;
            result.Outcome = Vault::SecretAddOutcome::Added;
            return std::vector<Vault::SecretAddResult>{result};
        };
    }
};

TEST_F(AddSecretWindowTest, OpensOnTheNameEnterAddsAndEscapeClosesForgettingTheTypedValue)
{
    AddSecretViewModel *model = Make();
    QQuickWindow *window = ShowWindow(QStringLiteral("Views/AddSecretWindow.qml"), model);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), "Add secret");
    ASSERT_NE(window->activeFocusItem(), nullptr);
    EXPECT_EQ(window->activeFocusItem()->objectName(), "NameBox");

    // Typed into the focused name box, the name reaches the view model.
    Type(window, QStringLiteral("Api-Key"));
    EXPECT_EQ(model->SecretName(), "Api-Key");

    // Type a value: the masked box shows, the generated options hide.
    Click(Find(window, QStringLiteral("typeChoice")));
    EXPECT_TRUE(model->IsTyped());
    EXPECT_FALSE(Find(window, QStringLiteral("generatedOptions"))->isVisible());
    QQuickItem *valueBox = Find(window, QStringLiteral("valueBox"));
    ASSERT_TRUE(valueBox->isVisible());
    EXPECT_EQ(valueBox->property("echoMode").toInt(), 2); // TextInput.Password
    Click(Find(window, QStringLiteral("revealButton")));
    EXPECT_EQ(valueBox->property("echoMode").toInt(), 0); // TextInput.Normal
    Click(valueBox);
    Type(window, QStringLiteral("s3cret"));
    EXPECT_EQ(model->Value(), "s3cret");

    // Enter presses Add...: the question is asked; No changes nothing.
    Click(Find(window, QStringLiteral("NameBox")));
    dialogs.answers = {false};
    Key(window, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return dialogs.asked.size() == 1; }));
    EXPECT_EQ(dialogs.asked[0].question, "Add Api-Key to kv-orders?");

    // A refusal shows under the form.
    model->SetSecretName(QStringLiteral("taken"));
    Click(Find(window, QStringLiteral("addButton")));
    EXPECT_TRUE(Find(window, QStringLiteral("errorText"))->isVisible());
    EXPECT_EQ(Find(window, QStringLiteral("errorText"))->property("text").toString(),
              "taken is already in kv-orders. Edit it in the vault editor instead.");

    Key(window, Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
    EXPECT_TRUE(model->Value().isEmpty());
    EXPECT_TRUE(vault->calls.empty());
}

TEST_F(AddSecretWindowTest, AfterAnAddTheStatusOffersToClearTheClipboard)
{
    AddSecretViewModel *model = Make();
    QQuickWindow *window = ShowWindow(QStringLiteral("Views/AddSecretWindow.qml"), model);
    ASSERT_NE(window, nullptr);
    model->SetSecretName(QStringLiteral("Sql--Password"));
    model->SetContentType(QStringLiteral("password"));
    vault->adds.push_back(Added());
    Click(Find(window, QStringLiteral("addButton")));
    ASSERT_TRUE(WaitUntil([&] { return model->Status().has_value(); }));
    Pump();
    QQuickItem *link = Find(window, QStringLiteral("clearClipboardLink"));
    ASSERT_TRUE(link->isVisible());
    EXPECT_TRUE(Find(window, QStringLiteral("statusText"))->isVisible());
    // The dialog grows with its status line, buttons included.
    QQuickItem *addButton = Find(window, QStringLiteral("addButton"));
    EXPECT_TRUE(
        WaitUntil([&] { return addButton->mapToScene(QPointF(0, addButton->height())).y() <= window->height(); },
                  std::chrono::seconds(2)))
        << "window " << window->height() << ", button bottom "
        << addButton->mapToScene(QPointF(0, addButton->height())).y();
    // The picture once the scene has taken the new size.
    EXPECT_TRUE(WaitUntil([&] { return qRound(window->contentItem()->height()) == window->height(); }));
    SaveScreenshots(window, QStringLiteral("add-secret-added"));

    Click(link);
    EXPECT_FALSE(link->isVisible());
    EXPECT_EQ(model->Status(), "Clipboard cleared.");
    ASSERT_EQ(clipboard.size(), 2u);
    EXPECT_TRUE(clipboard.back().isEmpty());

    model->SetIsTyped(true);
    model->SetValue(QStringLiteral("typed"));
    Pump();
    SaveScreenshots(window, QStringLiteral("add-secret-typed"));
}

TEST_F(AddSecretWindowTest, TheOpenerShowsTheDialogOverTheMainWindowAndEndsWhenItCloses)
{
    QPointer<QQuickWindow> owner;
    KeyVault::Desktop::KeyVaultWindows opener(
        [&owner]() -> QWindow * { return owner.data(); },
        [this](const QString &file, QObject *viewModel) { return MakeWindow(file, viewModel); });
    AddSecretViewModel *model = Make();

    // Without a main window nothing shows and the task ends at once.
    Await(opener.ShowAddAsync(model), std::chrono::milliseconds(500));

    owner =
        MakeWindow(QStringLiteral("Views/DeletedSecretsWindow.qml"),
                   Keep(std::make_unique<KeyVault::Desktop::DeletedSecretsViewModel>(TestVault(), *services, [] {})));
    owner->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner));
    bool ended = false;
    auto waiting = [](KeyVault::Desktop::KeyVaultWindows &windows, AddSecretViewModel *viewModel,
                      bool *done) -> QCoro::Task<void> {
        co_await windows.ShowAddAsync(viewModel);
        *done = true;
    }(opener, model, &ended);
    QQuickWindow *dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (QWindow *shown : QGuiApplication::topLevelWindows()) {
            if (shown->isVisible() && shown->title() == QStringLiteral("Add secret"))
                dialog = qobject_cast<QQuickWindow *>(shown);
        }
        return dialog != nullptr;
    }));
    EXPECT_EQ(dialog->transientParent(), owner.data());
    EXPECT_EQ(dialog->modality(), Qt::WindowModal);
    EXPECT_FALSE(ended);
    model->SetValue(QStringLiteral("typed"));
    dialog->close();
    ASSERT_TRUE(WaitUntil([&] { return ended; }));
    EXPECT_TRUE(model->Value().isEmpty());
    Await(std::move(waiting));
}

} // namespace

} // namespace Tarnwick::Testing
