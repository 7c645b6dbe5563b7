#include "MainWindowFixture.h"

#include "support/TestEnvironment.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/AddSecretViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/DeletedSecretsViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/HistoryViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/MainViewModel.h"

#include "Tarnwick.Core/Async/Spawn.h"

#include <QGuiApplication>
#include <QTest>

#include <functional>

using namespace Tarnwick;
using namespace Tarnwick::Testing;
using KeyVault::Desktop::AddSecretViewModel;
using KeyVault::Desktop::DeletedSecretsViewModel;
using KeyVault::Desktop::HistoryViewModel;
using KeyVault::Desktop::KeyVaultServices;

namespace {

// The add-secret, history and deleted-secrets windows opened through the application's own
// window opener over the real vault service and the fake vaults; every change confirmed in the
// real confirmation window.
class SecretDialogsTest : public MainWindowTest
{
public:
    FakeKeyVault &Dev() const { return *azure->vaults[1]; } // kv-payments-dev
};

TEST_F(SecretDialogsTest, AddsASecretWithAGeneratedPasswordThatGoesToTheClipboard)
{
    Start();
    SignInThroughThePanel();
    int added = 0;
    bool closed = false;
    // Opened as the vault editor opens it.
    auto showing = [](KeyVault::Desktop::IKeyVaultWindows &windows, KeyVaultServices &services, Vault::VaultInfo vault,
                      int *added, bool *done) -> QCoro::Task<void> {
        std::vector<QString> names{QStringLiteral("secret-1")};
        co_await windows.OpenAddAsync(services, std::move(vault), std::move(names), [added] { ++*added; });
        *done = true;
    }(app->Services().Windows(), app->Services(), VaultNamed(QStringLiteral("kv-payments-dev")), &added, &closed);

    QQuickWindow *dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = Showing(QStringLiteral("Add secret"))) != nullptr; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    dialog->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    auto *model = qvariant_cast<AddSecretViewModel *>(dialog->property("viewModel"));
    ASSERT_NE(model, nullptr);
    for (const QChar c : QStringLiteral("Sql--Password"))
        QTest::keyClick(dialog, c.toLatin1());
    Pump();
    EXPECT_EQ(model->SecretName(), "Sql--Password");
    Click(In(dialog, QStringLiteral("addButton")));
    Confirm(true);
    ASSERT_TRUE(WaitUntil([&] { return model->Status().has_value(); }));

    const std::optional<std::string> value = Dev().CurrentValue("Sql--Password");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->size(), 32u);
    ASSERT_FALSE(azure->Clipboard().isEmpty());
    EXPECT_EQ(azure->Clipboard().back(), QString::fromStdString(*value));
    EXPECT_TRUE(model->Status()->startsWith(
        QStringLiteral("Added Sql--Password to kv-payments-dev. The password is on the clipboard")));
    EXPECT_EQ(added, 1);
    EXPECT_TRUE(model->SecretName().isEmpty());

    // The question had the focus; back in the dialog, Escape closes it.
    dialog->requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return closed; }));
    if (!closed)
        dialog->close();
    Await(std::move(showing));
}

TEST_F(SecretDialogsTest, HistoryShowsLettersAndRollsBackToAnOlderVersion)
{
    Start();
    SignInThroughThePanel();
    Dev().AddSecret("Db-Password", "first-value");
    Dev().AddSecret("Db-Password", "second-value");
    int rolledBack = 0;
    app->Services().Windows().OpenHistory(app->Services(), VaultNamed(QStringLiteral("kv-payments-dev")),
                                          QStringLiteral("Db-Password"), [&rolledBack] { ++rolledBack; });
    QQuickWindow *window = Showing(QStringLiteral("History: Db-Password"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto *model = qvariant_cast<HistoryViewModel *>(window->property("viewModel"));
    ASSERT_NE(model, nullptr);
    QPointer<HistoryViewModel> alive(model);
    ASSERT_TRUE(WaitUntil([&] { return !model->IsLoading() && model->Versions().size() == 2; }))
        << model->Error().value_or(QStringLiteral("no error")).toStdString() << " / " << model->Versions().size();
    EXPECT_EQ(model->Versions()[0]->Letter(), "A");
    EXPECT_EQ(model->Versions()[1]->Letter(), "B");
    EXPECT_TRUE(model->Versions()[0]->IsCurrent());

    // One version's value on request.
    ASSERT_TRUE(WaitUntil([&] { return AllIn(window, QStringLiteral("eyeButton")).size() == 2; }));
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    Pump(10);
    Click(AllIn(window, QStringLiteral("eyeButton"))[1]);
    ASSERT_TRUE(WaitUntil([&] { return model->Versions()[1]->IsShown(); }))
        << model->Error().value_or(QStringLiteral("no error")).toStdString() << " / view "
        << static_cast<int>(model->Versions()[1]->View());
    EXPECT_EQ(model->Versions()[1]->Value(), "first-value");

    Click(AllIn(window, QStringLiteral("rollBackButton"))[1]);
    Confirm(true);
    ASSERT_TRUE(WaitUntil([&] { return rolledBack == 1; }));
    EXPECT_TRUE(model->Status()->startsWith(QStringLiteral("Rolled back Db-Password to the version from ")));
    EXPECT_EQ(Dev().Versions("Db-Password").size(), 3u);
    EXPECT_EQ(Dev().CurrentValue("Db-Password"), "first-value");
    ASSERT_EQ(model->Versions().size(), 3u);
    EXPECT_TRUE(model->Versions()[0]->IsCurrent());
    EXPECT_EQ(model->Versions()[0]->Letter(), model->Versions()[2]->Letter());
    EXPECT_TRUE(model->Versions()[1]->IsHidden()) << "the reload forgot the shown value";

    window->close();
    ASSERT_TRUE(WaitUntil([&] { return alive.isNull(); }));
}

TEST_F(SecretDialogsTest, ADeletedSecretIsRecoveredFromTheDeletedSecretsWindow)
{
    Start();
    SignInThroughThePanel();
    Dev().AddSecret("Old-Key", "old-value");
    const Vault::VaultInfo vault = VaultNamed(QStringLiteral("kv-payments-dev"));
    auto service = Await(app->Services().GetVaultServiceAsync());
    const auto deleted =
        Await(service->DeleteSecretAsync({KeyVaultServices::ToReference(vault)}, QStringLiteral("Old-Key")));
    ASSERT_EQ(deleted.size(), 1u);
    ASSERT_EQ(deleted[0].Outcome, Vault::SecretDeleteOutcome::Deleted);
    ASSERT_TRUE(Dev().IsDeleted("Old-Key"));

    int recovered = 0;
    app->Services().Windows().OpenDeleted(app->Services(), vault, [&recovered] { ++recovered; });
    QQuickWindow *window = Showing(QStringLiteral("Deleted secrets: kv-payments-dev"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto *model = qvariant_cast<DeletedSecretsViewModel *>(window->property("viewModel"));
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !model->IsLoading() && model->Secrets().size() == 1; }));
    EXPECT_EQ(model->Secrets()[0]->Name(), "Old-Key");
    EXPECT_EQ(model->Status(), "1 deleted secret, recoverable until their purge dates.");

    ASSERT_TRUE(WaitUntil([&] { return AllIn(window, QStringLiteral("recoverButton")).size() == 1; }));
    Click(AllIn(window, QStringLiteral("recoverButton"))[0]);
    Confirm(true);
    ASSERT_TRUE(WaitUntil([&] { return recovered == 1; }));
    EXPECT_FALSE(Dev().IsDeleted("Old-Key"));
    EXPECT_EQ(Dev().CurrentValue("Old-Key"), "old-value");
    EXPECT_TRUE(model->Secrets().empty());
    EXPECT_EQ(model->Status(), "Recovered Old-Key with all its versions.");
    EXPECT_TRUE(window->isVisible());
}

} // namespace
