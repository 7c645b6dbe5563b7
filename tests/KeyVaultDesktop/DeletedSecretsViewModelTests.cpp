#include "DialogsFixture.h"

#include "Tarnwick.KeyVault.Desktop/Services/Labels.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/DeletedSecretsViewModel.h"

#include "Tarnwick.Core/Async/Spawn.h"
#include "Tarnwick.Core/Errors.h"

#include <QAbstractItemModelTester>
#include <QPointer>

namespace Tarnwick::Testing {

namespace {

using KeyVault::Desktop::DeletedSecretRowViewModel;
using KeyVault::Desktop::DeletedSecretsViewModel;
using Vault::DeletedSecretInfo;
using Vault::SecretRecoverOutcome;
using Vault::SecretRecoverResult;

class DeletedSecretsTest : public DialogsTest
{
public:
    std::unique_ptr<DeletedSecretsViewModel> Make()
    {
        auto model = std::make_unique<DeletedSecretsViewModel>(TestVault(), *services, [this] { ++callbacks; });
        tester = std::make_unique<QAbstractItemModelTester>(model->SecretsModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        return model;
    }

    static DeletedSecretInfo Deleted(const char *name, std::optional<QDateTime> on = std::nullopt,
                                     std::optional<QDateTime> purge = std::nullopt)
    {
        return DeletedSecretInfo{QString::fromUtf8(name), on, purge};
    }

    void List(std::vector<DeletedSecretInfo> secrets)
    {
        vault->deletedLists.push_back([secrets] { return secrets; });
    }

    void Recover(SecretRecoverOutcome outcome, std::optional<QString> error = std::nullopt)
    {
        vault->recovers.push_back([outcome, error] {
            return std::vector<SecretRecoverResult>{
                {KeyVault::Desktop::KeyVaultServices::ToReference(TestVault()), outcome, error}};
        });
    }

    static QStringList Names(const DeletedSecretsViewModel &model)
    {
        QStringList names;
        for (const DeletedSecretRowViewModel *row : model.Secrets())
            names << row->Name();
        return names;
    }

    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(DeletedSecretsTest, ListsByNameWithoutRegardToCaseWithTheCount)
{
    const QDateTime on(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    const QDateTime purge(QDate(2026, 5, 30), QTime(10, 0), Qt::UTC);
    struct Case
    {
        std::vector<DeletedSecretInfo> secrets;
        QStringList names;
        QString status;
    };
    const std::vector<Case> cases = {
        {{}, {}, QStringLiteral("No deleted secrets.")},
        {{Deleted("Only")}, {"Only"}, QStringLiteral("1 deleted secret, recoverable until their purge dates.")},
        {{Deleted("beta"), Deleted("Alpha", on, purge), Deleted("ALPHA"), Deleted("alpha-2")},
         {"Alpha", "ALPHA", "alpha-2", "beta"},
         QStringLiteral("4 deleted secrets, recoverable until their purge dates.")},
    };
    for (const Case &c : cases) {
        auto model = Make();
        List(c.secrets);
        Await(model->LoadAsync());
        EXPECT_EQ(Names(*model), c.names);
        EXPECT_EQ(model->Status(), c.status);
        EXPECT_FALSE(model->IsLoading());
    }
    auto model = Make();
    List(cases[2].secrets);
    Await(model->LoadAsync());
    const DeletedSecretRowViewModel *dated = model->Secrets()[0];
    EXPECT_EQ(dated->Deleted(), KeyVault::Desktop::Labels::Date(on));
    EXPECT_EQ(dated->PurgeDate(), KeyVault::Desktop::Labels::Date(purge));
    EXPECT_TRUE(model->Secrets()[1]->Deleted().isEmpty());
    EXPECT_TRUE(model->Secrets()[1]->PurgeDate().isEmpty());
    EXPECT_EQ(model->Title(), "Deleted secrets: kv-orders");
    EXPECT_EQ(vault->calls.back().vaults[0].VaultUri, TestVault().VaultUri);
}

TEST_F(DeletedSecretsTest, OnlyTheNewestLoadAppliesAndAFailedLoadKeepsTheRows)
{
    auto model = Make();
    List({Deleted("kept")});
    Await(model->LoadAsync());

    vault->hold = true;
    List({Deleted("first")});
    List({Deleted("second")});
    model->RefreshCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 1; }));
    model->RefreshCommand()->Execute(); // still running: the command does not start twice
    EXPECT_EQ(vault->HeldCount(), 1);
    Core::Async::spawn(model->LoadAsync());
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 2; }));
    EXPECT_TRUE(model->IsLoading());

    vault->Release(1);
    ASSERT_TRUE(WaitUntil([&] { return !model->IsLoading(); }));
    EXPECT_EQ(Names(*model), QStringList{"second"});
    vault->Release(0);
    ASSERT_TRUE(WaitUntil([&] { return !model->RefreshCommand()->IsRunning(); }));
    EXPECT_EQ(Names(*model), QStringList{"second"});
    EXPECT_EQ(model->Status(), "1 deleted secret, recoverable until their purge dates.");

    vault->hold = false;
    vault->deletedLists.push_back([]() -> std::vector<DeletedSecretInfo> {
        throw Core::Error(QStringLiteral("The vault could not be reached.\nMore lines."));
    });
    Await(model->LoadAsync());
    EXPECT_EQ(model->Error(), "The vault could not be reached.\nMore lines.");
    EXPECT_EQ(Names(*model), QStringList{"second"});
    EXPECT_EQ(model->Status(), "1 deleted secret, recoverable until their purge dates.");
    EXPECT_FALSE(model->IsLoading());
}

TEST_F(DeletedSecretsTest, RecoverAsksThenRemovesTheRowAndTellsTheEditor)
{
    struct Case
    {
        const char *what;
        bool answer;
        std::function<void(DeletedSecretsTest &)> script;
        bool removed;
        std::optional<QString> status;
        std::optional<QString> error;
        int callbacks;
    };
    const std::vector<Case> cases = {
        {"recovered", true, [](DeletedSecretsTest &t) { t.Recover(SecretRecoverOutcome::Recovered); }, true,
         QStringLiteral("Recovered beta with all its versions."), std::nullopt, 1},
        {"already back", true, [](DeletedSecretsTest &t) { t.Recover(SecretRecoverOutcome::NotDeleted); }, true,
         QStringLiteral("beta is no longer in the deleted secrets. Nothing was recovered."), std::nullopt, 1},
        {"failed", true,
         [](DeletedSecretsTest &t) {
             t.Recover(SecretRecoverOutcome::Failed, QStringLiteral("Operation not allowed."));
         },
         false, std::nullopt, QStringLiteral("Not recovered: Operation not allowed."), 0},
        {"thrown", true,
         [](DeletedSecretsTest &t) {
             t.vault->recovers.push_back(
                 []() -> std::vector<SecretRecoverResult> { throw Core::Error(QStringLiteral("No token.")); });
         },
         false, std::nullopt, QStringLiteral("Not recovered: No token."), 0},
        {"answered no", false, [](DeletedSecretsTest &) {}, false, std::nullopt, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        callbacks = 0;
        dialogs.asked.clear();
        auto model = Make();
        List({Deleted("alpha"), Deleted("beta")});
        Await(model->LoadAsync());
        const std::optional<QString> countStatus = model->Status();
        c.script(*this);
        dialogs.answers = {c.answer};
        DeletedSecretRowViewModel *row = model->Secrets()[1];
        Await(row->RecoverCommand()->ExecuteAsync());
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].question, "Recover beta in kv-orders?");
        EXPECT_EQ(dialogs.asked[0].detail, "It comes back with all its versions, as it was before it was deleted.");
        EXPECT_EQ(Names(*model), c.removed ? QStringList{"alpha"} : QStringList({"alpha", "beta"}));
        EXPECT_EQ(model->Status(), c.status ? c.status : countStatus);
        EXPECT_EQ(model->Error(), c.error);
        EXPECT_EQ(callbacks, c.callbacks);
        if (c.answer) {
            EXPECT_EQ(vault->calls.back().operation, "recover");
            EXPECT_EQ(vault->calls.back().name, "beta");
        }
    }
}

// Another account may sign in: the window forgets the rows and the count, and a load or a
// recovery under way shows nothing of its end, be it an answer or a failure.
TEST_F(DeletedSecretsTest, SigningOutForgetsTheRowsAndWorkUnderWay)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the recovery fails" : "the recovery succeeds");
        signIn.account = Core::SignInAccount{QStringLiteral("ada@contoso.example"), QStringLiteral("tenant-a")};
        Await(account->RefreshAsync());
        callbacks = 0;
        auto model = Make();
        List({Deleted("alpha"), Deleted("beta")});
        Await(model->LoadAsync());
        ASSERT_TRUE(model->Status());

        const int held = vault->HeldCount();
        vault->hold = true;
        List({Deleted("alpha"), Deleted("beta"), Deleted("gamma")});
        Core::Async::spawn(model->RefreshAsync());
        if (fails)
            vault->recovers.push_back(
                []() -> std::vector<SecretRecoverResult> { throw Core::Error(QStringLiteral("Forbidden.")); });
        else
            Recover(SecretRecoverOutcome::Recovered);
        dialogs.answers = {true};
        QPointer<DeletedSecretRowViewModel> beta(model->Secrets()[1]);
        beta->RecoverCommand()->Execute();
        ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == held + 2; }));

        Await(account->SignOutAsync());
        EXPECT_TRUE(model->Secrets().empty());
        EXPECT_EQ(model->Status(), std::nullopt);
        EXPECT_FALSE(model->IsLoading());

        vault->hold = false;
        vault->ReleaseAll();
        ASSERT_TRUE(WaitUntil([&] { return !model->IsLoading() && !beta->RecoverCommand()->IsRunning(); }));
        Pump();
        EXPECT_TRUE(model->Secrets().empty());
        EXPECT_EQ(model->Status(), std::nullopt);
        EXPECT_EQ(model->Error(), std::nullopt);
        EXPECT_FALSE(model->IsLoading());
        EXPECT_EQ(callbacks, 0);
    }
}

TEST_F(DeletedSecretsTest, ARecoveryThatEndsAfterANewLoadLeavesTheNewRows)
{
    auto model = Make();
    List({Deleted("alpha"), Deleted("beta")});
    Await(model->LoadAsync());
    vault->hold = true;
    Recover(SecretRecoverOutcome::Recovered);
    model->Secrets()[1]->RecoverCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 1; }));
    List({Deleted("alpha"), Deleted("beta"), Deleted("gamma")});
    Core::Async::spawn(model->LoadAsync());
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 2; }));
    vault->Release(1);
    ASSERT_TRUE(WaitUntil([&] { return !model->IsLoading(); }));
    vault->Release(0);
    ASSERT_TRUE(WaitUntil([&] { return callbacks == 1; }));
    Pump();
    EXPECT_EQ(Names(*model), QStringList({"alpha", "beta", "gamma"}));
    EXPECT_EQ(model->Status(), "Recovered beta with all its versions.");
}

} // namespace

} // namespace Tarnwick::Testing
