#include "DialogsWindowFixture.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultWindows.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/DeletedSecretsViewModel.h"

#include "Tarnwick.Core/Async/Spawn.h"

#include <QQuickItem>
#include <QTest>

namespace Tarnwick::Testing {

namespace {

using KeyVault::Desktop::DeletedSecretsViewModel;
using Vault::DeletedSecretInfo;

class DeletedSecretsWindowTest : public DialogsWindowTest
{
public:
    void ScriptList()
    {
        vault->deletedLists.push_back([] {
            const QDateTime deleted(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
            const QDateTime purge(QDate(2026, 5, 31), QTime(9, 0), Qt::UTC);
            return std::vector<DeletedSecretInfo>{
                {QStringLiteral("storage-account-key"), deleted, purge},
                {QStringLiteral("Api-Key"), deleted, purge},
                {QStringLiteral("a-very-long-secret-name-that-is-cut-with-an-ellipsis-in-the-first-column-of-the-list"),
                 deleted, purge},
                {QStringLiteral("No-Dates"), std::nullopt, std::nullopt},
            };
        });
    }
};

TEST_F(DeletedSecretsWindowTest, ListsTheSecretsShowsTheBusyNoteAndRecoversARow)
{
    auto *model = Keep(std::make_unique<DeletedSecretsViewModel>(TestVault(), *services, [this] { ++callbacks; }));
    QQuickWindow *window = ShowWindow(QStringLiteral("Views/DeletedSecretsWindow.qml"), model);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), "Deleted secrets: kv-orders");

    vault->hold = true;
    ScriptList();
    Core::Async::spawn(model->LoadAsync());
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 1; }));
    Pump();
    EXPECT_TRUE(Find(window, QStringLiteral("busyNote"))->isVisible());
    EXPECT_FALSE(Find(window, QStringLiteral("secretList"))->isVisible());
    vault->ReleaseAll();
    ASSERT_TRUE(WaitUntil([&] { return !model->IsLoading(); }));
    vault->hold = false;
    Pump();
    EXPECT_FALSE(Find(window, QStringLiteral("busyNote"))->isVisible());
    EXPECT_EQ(Find(window, QStringLiteral("statusText"))->property("text").toString(),
              "4 deleted secrets, recoverable until their purge dates.");
    SaveScreenshots(window, QStringLiteral("deleted-secrets"));

    vault->recovers.push_back([] {
        return std::vector<Vault::SecretRecoverResult>{{{}, Vault::SecretRecoverOutcome::Recovered, std::nullopt}};
    });
    EXPECT_TRUE(WaitUntil([&] { return FindAll(window, QStringLiteral("recoverButton")).size() == 4; }));
    const QList<QQuickItem *> buttons = FindAll(window, QStringLiteral("recoverButton"));
    ASSERT_EQ(buttons.size(), 4);
    Click(buttons[0]);
    ASSERT_TRUE(WaitUntil([&] { return callbacks == 1; }));
    Pump();
    EXPECT_EQ(dialogs.asked.back().question,
              "Recover a-very-long-secret-name-that-is-cut-with-an-ellipsis-in-the-first-"
              "column-of-the-list in kv-orders?");
    EXPECT_EQ(model->Secrets().size(), 3u);
    EXPECT_EQ(Find(window, QStringLiteral("statusText"))->property("text").toString(),
              "Recovered a-very-long-secret-name-that-is-cut-with-an-ellipsis-in-the-first-column-of-the-list with all "
              "its versions.");
    EXPECT_TRUE(window->isVisible());
}

TEST_F(DeletedSecretsWindowTest, TheOpenerOwnsItToTheMainWindowWhichClosesItToo)
{
    auto *ownerModel = Keep(std::make_unique<DeletedSecretsViewModel>(TestVault(), *services, [] {}));
    QPointer<QQuickWindow> owner = ShowWindow(QStringLiteral("Views/DeletedSecretsWindow.qml"), ownerModel);
    KeyVault::Desktop::KeyVaultWindows opener(
        [&owner]() -> QWindow * { return owner.data(); },
        [this](const QString &file, QObject *viewModel) { return MakeWindow(file, viewModel); });
    auto *model = new DeletedSecretsViewModel(TestVault(), *services, [] {});
    QPointer<DeletedSecretsViewModel> alive(model);
    opener.ShowDeleted(model);
    auto *window = qobject_cast<QQuickWindow *>(model->parent());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->transientParent(), owner.data());
    EXPECT_EQ(window->modality(), Qt::NonModal);

    owner->close();
    ASSERT_TRUE(WaitUntil([&] { return alive.isNull(); }));
}

} // namespace

} // namespace Tarnwick::Testing
