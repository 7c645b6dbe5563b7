#include "DialogsFixture.h"

#include "Tarnwick.KeyVault.Desktop/Services/Labels.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/RecentChangesViewModel.h"

#include "Tarnwick.Core/Async/Spawn.h"
#include "Tarnwick.Core/Errors.h"

#include <QAbstractItemModelTester>
#include <QPointer>

namespace Tarnwick::Testing {

namespace {

using KeyVault::Desktop::ChangeRowViewModel;
using KeyVault::Desktop::RecentChangesViewModel;
using Vault::VaultChange;
using Vault::VaultChanges;

const QString NoLogs =
    QStringLiteral("This vault does not send audit logs to Log Analytics, so its changes cannot be listed.");

class RecentChangesTest : public DialogsTest
{
public:
    std::unique_ptr<RecentChangesViewModel> Make()
    {
        auto model = std::make_unique<RecentChangesViewModel>(TestVault(), *services);
        tester = std::make_unique<QAbstractItemModelTester>(model->ChangesModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        return model;
    }

    static VaultChange Change(const char *name, const char *who, const char *operation = "SecretSet")
    {
        return VaultChange{QDateTime(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC), QString::fromUtf8(who),
                           QString::fromUtf8(operation), QString::fromUtf8(name)};
    }

    void Answer(std::vector<VaultChange> changes, std::optional<QString> note = std::nullopt)
    {
        vault->changes.push_back([changes, note] { return VaultChanges{{}, 7, changes, note}; });
    }

    static QStringList Names(const RecentChangesViewModel &model)
    {
        QStringList names;
        for (const ChangeRowViewModel *row : model.Changes())
            names << row->SecretName();
        return names;
    }

    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(RecentChangesTest, ALoadListsTheChangesInWordsAndFiltersOnNameOrWho)
{
    auto model = Make();
    EXPECT_EQ(model->Title(), "Recent changes: kv-orders");
    EXPECT_EQ(model->DaysIndex(), 1);
    EXPECT_EQ(model->Summary(), std::nullopt);
    model->SetFilter(QStringLiteral("x")); // before any load: still no summary
    EXPECT_EQ(model->Summary(), std::nullopt);
    model->SetFilter(QString());

    Answer({Change("Db--Password", "ada@contoso.example", "SecretSet"),
            Change("ApiKey", "ops-pipeline", "SECRETDELETE"), Change("Other", "unknown", "SecretBackup")});
    Await(model->LoadAsync());
    ASSERT_EQ(vault->calls.size(), 1u);
    EXPECT_EQ(vault->calls[0].days, 7);
    EXPECT_EQ(vault->calls[0].vaults[0].VaultUri, TestVault().VaultUri);
    EXPECT_EQ(vault->calls[0].tenantId, std::nullopt);
    ASSERT_EQ(model->Changes().size(), 3u);
    const ChangeRowViewModel *first = model->Changes()[0];
    EXPECT_EQ(first->When(), KeyVault::Desktop::Labels::When(QDateTime(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC)));
    EXPECT_EQ(first->Change(), "value set");
    EXPECT_EQ(model->Changes()[1]->Change(), "deleted");
    EXPECT_EQ(model->Changes()[2]->Change(), "SecretBackup");
    EXPECT_EQ(model->Summary(), "3 of 3 changes in the last 7 days.");

    struct Case
    {
        QString filter;
        QStringList names;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("   "), {"Db--Password", "ApiKey", "Other"}},
        {QStringLiteral(" ADA "), {"Db--Password"}},
        {QStringLiteral("apikey"), {"ApiKey"}},
        {QStringLiteral("nothing"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        model->SetFilter(c.filter);
        EXPECT_EQ(Names(*model), c.names);
    }
    EXPECT_EQ(model->Summary(), "0 of 3 changes in the last 7 days.");
}

TEST_F(RecentChangesTest, TheSummaryNamesThePeriodTheNewestThousandOrTheNote)
{
    struct Case
    {
        int daysIndex;
        int count;
        std::optional<QString> note;
        int days;
        QString summary;
    };
    const std::vector<Case> cases = {
        {0, 2, std::nullopt, 1, QStringLiteral("2 of 2 changes in the last day.")},
        {2, 999, std::nullopt, 30, QStringLiteral("999 of 999 changes in the last 30 days.")},
        {3, 1000, std::nullopt, 90, QStringLiteral("1000 of 1000 changes in the last 90 days (the newest 1000).")},
        {-1, 0, NoLogs, 7, NoLogs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.summary.toStdString());
        auto model = Make();
        std::vector<VaultChange> changes(static_cast<std::size_t>(c.count), Change("Name", "who"));
        Answer(changes, c.note);
        model->SetDaysIndex(c.daysIndex); // starts the load itself
        ASSERT_TRUE(WaitUntil([&] { return model->Work().IsIdle(); }));
        EXPECT_EQ(vault->calls.back().days, c.days);
        EXPECT_EQ(model->Summary(), c.summary);
        model->SetFilter(QStringLiteral("nothing matches"));
        if (c.note) {
            EXPECT_EQ(model->Summary(), c.note);
        } else if (c.count == 1000) {
            EXPECT_EQ(model->Summary(), "0 of 1000 changes in the last 90 days (the newest 1000).");
        }
    }
}

TEST_F(RecentChangesTest, OnlyTheNewestRangeAppliesAndAnOvertakenFailureIsNotShown)
{
    auto model = Make();
    vault->hold = true;
    Answer({Change("Ninety", "a")});
    vault->changes.push_back([]() -> VaultChanges { throw Core::Error(QStringLiteral("Overtaken failure.")); });
    Answer({Change("OneDay", "a")});
    model->SetDaysIndex(3);
    model->SetDaysIndex(3); // unchanged: no load
    Core::Async::spawn(model->LoadAsync());
    model->SetDaysIndex(0);
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 3; }));
    EXPECT_EQ(vault->calls[0].days, 90);
    EXPECT_EQ(vault->calls[2].days, 1);

    vault->Release(0);
    vault->Release(1);
    ASSERT_TRUE(WaitUntil([&] { return vault->answered == 2; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->IsLoading());
    EXPECT_EQ(model->Error(), std::nullopt);
    EXPECT_TRUE(model->Changes().empty());
    vault->Release(2);
    ASSERT_TRUE(WaitUntil([&] { return !model->IsLoading(); }));
    EXPECT_EQ(Names(*model), QStringList{"OneDay"});
    EXPECT_EQ(model->Error(), std::nullopt);
    EXPECT_EQ(model->Summary(), "1 of 1 changes in the last day.");

    // A failure of the newest load shows and keeps the rows.
    vault->hold = false;
    vault->changes.push_back([]() -> VaultChanges { throw Core::Error(QStringLiteral("The workspace is gone.")); });
    Await(model->RefreshAsync());
    EXPECT_EQ(model->Error(), "The workspace is gone.");
    EXPECT_EQ(Names(*model), QStringList{"OneDay"});
    EXPECT_FALSE(model->IsLoading());
}

// The summary speaks of the rows on show, whatever range the chooser names while another load
// runs or after it failed.
TEST_F(RecentChangesTest, TheSummaryNamesThePeriodOfTheRowsShown)
{
    auto model = Make();
    Answer({Change("Week", "a")});
    Await(model->LoadAsync());
    ASSERT_EQ(model->Summary(), "1 of 1 changes in the last 7 days.");

    // Pending: the chooser says 90 days, the rows are still the week's.
    vault->hold = true;
    vault->changes.push_back([]() -> VaultChanges { throw Core::Error(QStringLiteral("The workspace is gone.")); });
    model->SetDaysIndex(3);
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 1; }));
    model->SetFilter(QStringLiteral("nothing"));
    EXPECT_EQ(model->Summary(), "0 of 1 changes in the last 7 days.");

    // Failed: still the week's rows.
    vault->hold = false;
    vault->ReleaseAll();
    ASSERT_TRUE(WaitUntil([&] { return !model->IsLoading(); }));
    EXPECT_EQ(model->Error(), "The workspace is gone.");
    model->SetFilter(QString());
    EXPECT_EQ(model->Summary(), "1 of 1 changes in the last 7 days.");

    Answer({Change("Quarter", "a"), Change("Quarter", "b")});
    Await(model->RefreshAsync());
    EXPECT_EQ(model->Summary(), "2 of 2 changes in the last 90 days.");
}

// Loading again and again keeps only the rows the list may still reach.
TEST_F(RecentChangesTest, RowsOfEarlierLoadsGoOnceTheListCannotReachThem)
{
    auto model = Make();
    const auto load = [&](const char *name) {
        Answer({Change(name, "a"), Change("Other", "b")});
        Await(model->RefreshAsync());
        Pump();
        return QPointer<ChangeRowViewModel>(model->Changes().at(0));
    };
    const QPointer<ChangeRowViewModel> first = load("First");
    model->SetFilter(QStringLiteral("Other")); // a filtered-out row is still the load's
    const QPointer<ChangeRowViewModel> second = load("Second");
    EXPECT_TRUE(first) << "the list may still lay out its removal";
    load("Third");
    EXPECT_FALSE(first);
    EXPECT_EQ(model->findChildren<ChangeRowViewModel *>().size(), 4);
}

// Another account may sign in: the window shows nothing of this one's vault any more, and a load
// under way applies nothing.
TEST_F(RecentChangesTest, SigningOutForgetsTheRowsAndALoadUnderWay)
{
    auto model = Make();
    Answer({Change("Db--Password", "ada@contoso.example")}, std::nullopt);
    Await(model->LoadAsync());
    ASSERT_EQ(model->Changes().size(), 1u);

    vault->hold = true;
    Answer({Change("Late", "a")});
    auto running = model->LoadAsync();
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 1; }));
    Await(account->SignOutAsync());
    EXPECT_TRUE(model->Changes().empty());
    EXPECT_EQ(model->AllCount(), 0);
    EXPECT_EQ(model->Summary(), std::nullopt);
    EXPECT_EQ(model->Note(), std::nullopt);
    EXPECT_FALSE(model->IsLoading());
    vault->hold = false;
    vault->ReleaseAll();
    Await(std::move(running));
    EXPECT_TRUE(model->Changes().empty());
    EXPECT_EQ(model->Summary(), std::nullopt);
    EXPECT_EQ(model->Error(), std::nullopt);
    EXPECT_FALSE(model->IsLoading());
}

TEST_F(RecentChangesTest, HistoryOpensThatSecretOfThisVaultWithoutAReload)
{
    auto model = Make();
    Answer({Change("ApiKey", "ada")});
    Await(model->LoadAsync());
    model->Changes()[0]->ShowHistoryCommand()->Execute();
    ASSERT_EQ(windows.opened.size(), 1u);
    EXPECT_EQ(windows.opened[0].kind, "history");
    EXPECT_EQ(windows.opened[0].vaultUri, TestVault().VaultUri);
    EXPECT_EQ(windows.opened[0].name, "ApiKey");
    EXPECT_FALSE(windows.opened[0].hasCallback);
}

TEST_F(RecentChangesTest, AViewModelClosedDuringALoadEndsItsLoadFirstAndThenGoes)
{
    auto *model = Make().release();
    QPointer<RecentChangesViewModel> watched(model);
    vault->hold = true;
    Answer({Change("ApiKey", "ada")});
    Core::Async::spawn(model->LoadAsync());
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 1; }));
    model->Work().DeleteWhenIdle(model);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(watched);
    vault->ReleaseAll();
    ASSERT_TRUE(WaitUntil([&] { return watched.isNull(); }));
    tester.reset();
}

} // namespace

} // namespace Tarnwick::Testing
