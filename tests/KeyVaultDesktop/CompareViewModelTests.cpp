#include "DialogsFixture.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/CompareViewModel.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/VaultChoiceViewModel.h"

#include "Tarnwick.Core/Errors.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace Tarnwick;
using namespace Tarnwick::Testing;
using KeyVault::Desktop::CompareRowViewModel;
using KeyVault::Desktop::CompareViewModel;
using KeyVault::Desktop::VaultChoiceListModel;
using KeyVault::Desktop::VaultChoiceViewModel;

namespace {

Vault::VaultInfo Info(const QString &name, const QString &address = {})
{
    Vault::VaultInfo info;
    info.Name = name;
    info.VaultUri =
        QUrl(address.isEmpty() ? QStringLiteral("https://") + name + QStringLiteral(".vault.test/") : address);
    info.Location = QStringLiteral("westeurope");
    return info;
}

std::vector<Vault::VaultReference> References(const std::vector<Vault::VaultInfo> &vaults)
{
    std::vector<Vault::VaultReference> references;
    for (const Vault::VaultInfo &vault : vaults)
        references.push_back(Vault::VaultReference{vault.Name, vault.VaultUri});
    return references;
}

void Tick(VaultChoiceListModel &list, const std::vector<QString> &names)
{
    for (VaultChoiceViewModel *choice : list.Choices())
        choice->SetIsChecked(std::find(names.begin(), names.end(), choice->Name()) != names.end());
}

class CompareTest : public DialogsTest
{
protected:
    void SetUp() override
    {
        model = std::make_unique<CompareViewModel>(*services, [this] { return listed; });
        tester = std::make_unique<QAbstractItemModelTester>(model->RowsModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    void List(std::vector<Vault::VaultInfo> vaults, const std::vector<QString> &ticked)
    {
        listed = std::move(vaults);
        model->SyncChoices();
        Tick(*model->ChoicesModel(), ticked);
    }

    // Names per vault, in the order of the ticked vaults.
    void ScriptNames(const std::vector<std::vector<QString>> &names)
    {
        vault->nameDrifts.push_back([this, names] {
            return Vault::NameDriftReport::Build(References(model->ChoicesModel()->CheckedVaults()), names);
        });
    }

    // One row per entry: its name and the cells' (state, group) pairs.
    void ScriptValues(std::vector<Vault::VaultInfo> vaults, std::vector<Vault::ValueDriftRow> rows)
    {
        vault->valueDrifts.push_back([vaults, rows] {
            return Vault::ValueDriftReport(References(vaults), rows,
                                           std::vector<std::optional<QString>>(vaults.size()));
        });
    }

    CompareRowViewModel *Row(const QString &name) const
    {
        for (CompareRowViewModel *row : model->AllRows()) {
            if (row->Name() == name)
                return row;
        }
        return nullptr;
    }

    std::vector<QString> Shown() const
    {
        std::vector<QString> names;
        for (const CompareRowViewModel *row : model->Rows())
            names.push_back(row->Name());
        return names;
    }

    static std::vector<QString> Texts(const CompareRowViewModel *row)
    {
        std::vector<QString> texts;
        for (const auto &cell : row->Cells())
            texts.push_back(cell.Text());
        return texts;
    }

    static Vault::ValueCell Present(int group) { return Vault::ValueCell{Vault::ValueState::Present, group}; }
    static Vault::ValueCell Marker(Vault::ValueState state) { return Vault::ValueCell{state, -1}; }

    std::vector<Vault::VaultInfo> listed;
    std::unique_ptr<CompareViewModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(CompareTest, ByNameShowsPresenceCountsDriftAndFiltersWithoutLosingTicks)
{
    List({Info("a"), Info("b"), Info("c")}, {"a", "c"});
    EXPECT_FALSE(model->CompareValues());
    ScriptNames({{"x", "y", "ConnectionString"}, {"y"}});
    Await(model->CompareCommand()->ExecuteAsync());

    ASSERT_EQ(vault->calls.size(), 1u);
    EXPECT_EQ(vault->calls[0].operation, "nameDrift");
    EXPECT_EQ(vault->calls[0].vaults, References({Info("a"), Info("c")}));
    EXPECT_FALSE(vault->calls[0].includeCertificates);
    EXPECT_EQ(model->Columns(), QStringList({"a", "c"}));
    EXPECT_EQ(Texts(Row("x")), (std::vector<QString>{"yes", "-"}));
    EXPECT_EQ(Texts(Row("y")), (std::vector<QString>{"yes", "yes"}));
    EXPECT_FALSE(Row("x")->ExpectedToDiffer());
    EXPECT_EQ(model->Summary(), std::optional<QString>("2 of 3 secret names are not in every vault."));
    EXPECT_EQ(Shown(), (std::vector<QString>{"ConnectionString", "x"}));
    EXPECT_FALSE(model->IsBusy());
    EXPECT_FALSE(model->Error());

    model->SetShowAll(true);
    EXPECT_EQ(Shown(), (std::vector<QString>{"ConnectionString", "x", "y"}));

    // Trimmed and without regard to case; a ticked row the filter hides still counts.
    Row("x")->SetIsTicked(true);
    model->SetFilter(QStringLiteral("  conn "));
    EXPECT_EQ(Shown(), (std::vector<QString>{"ConnectionString"}));
    EXPECT_EQ(model->TickedCount(), 1);
    EXPECT_TRUE(model->HasTicked());
    model->SetFilter(QString());
    EXPECT_EQ(Shown().size(), 3u);
}

TEST_F(CompareTest, ByValueLabelsCellsAppliesTheRulesAndCountsOnlyDrift)
{
    UseRulesFile(R"({"vault": {"ignore": ["legacy-*"], "secrets": {"Endpoint": {"differs": true}}}})");
    std::vector<Vault::VaultInfo> vaults;
    std::vector<QString> names;
    for (int i = 1; i <= 28; ++i) {
        vaults.push_back(Info(QStringLiteral("kv%1").arg(i, 2, 10, QLatin1Char('0'))));
        names.push_back(vaults.back().Name);
    }
    List(vaults, names);
    model->SetCompareValues(true); // before any comparison: nothing runs
    EXPECT_TRUE(vault->calls.empty());

    Vault::ValueDriftRow allDifferent{QStringLiteral("AllDifferent"), {}, false};
    Vault::ValueDriftRow same{QStringLiteral("Endpoint"), {}, false};
    Vault::ValueDriftRow ignored{QStringLiteral("legacy-key"), {}, false};
    Vault::ValueDriftRow markers{QStringLiteral("Markers"), {}, false};
    for (int i = 0; i < 28; ++i) {
        allDifferent.Cells.push_back(Present(i));
        same.Cells.push_back(Present(i % 2));
        ignored.Cells.push_back(Marker(Vault::ValueState::Missing));
        markers.Cells.push_back(i == 0   ? Marker(Vault::ValueState::Missing)
                                : i == 1 ? Marker(Vault::ValueState::Disabled)
                                : i == 2 ? Marker(Vault::ValueState::Unreadable)
                                         : Present(0));
    }
    ScriptValues(vaults, {allDifferent, same, ignored, markers});
    Await(model->CompareAsync());

    ASSERT_EQ(vault->calls.back().operation, "valueDrift");
    EXPECT_EQ(model->AllRows().size(), 3u);
    EXPECT_EQ(Row("legacy-key"), nullptr);
    const std::vector<QString> texts = Texts(Row("AllDifferent"));
    EXPECT_EQ(texts[0], "A");
    EXPECT_EQ(texts[25], "Z");
    EXPECT_EQ(texts[26], "#27");
    EXPECT_EQ(texts[27], "#28");
    EXPECT_EQ(Texts(Row("Markers"))[0], "-");
    EXPECT_EQ(Texts(Row("Markers"))[1], "off");
    EXPECT_EQ(Texts(Row("Markers"))[2], "?");
    EXPECT_TRUE(Row("Markers")->Cells()[1].IsMarker());
    EXPECT_FALSE(Row("AllDifferent")->Cells()[26].IsMarker());
    // Expected to differ, missing nowhere: marked, not drift, shown only with Show all.
    EXPECT_TRUE(Row("Endpoint")->ExpectedToDiffer());
    EXPECT_FALSE(Row("Endpoint")->HasDrift());
    EXPECT_EQ(model->Summary(),
              std::optional<QString>(
                  "2 of 3 secrets are missing somewhere or differ. The same letter means the same value."));
    EXPECT_EQ(Shown(), (std::vector<QString>{"AllDifferent", "Markers"}));
    model->SetShowAll(true);
    EXPECT_EQ(Shown(), (std::vector<QString>{"AllDifferent", "Endpoint", "Markers"}));
}

TEST_F(CompareTest, FewerThanTwoTickedOrAFailureLeavesThePreviousResultWhole)
{
    List({Info("a"), Info("b")}, {"a", "b"});
    ScriptNames({{"x", "y"}, {"y"}});
    Await(model->CompareAsync());
    const auto rows = model->AllRows();
    const auto summary = model->Summary();

    Tick(*model->ChoicesModel(), {"a"});
    QSignalSpy busy(model.get(), &CompareViewModel::isBusyChanged);
    Await(model->CompareAsync());
    EXPECT_EQ(model->Error(), std::optional<QString>("Tick two or more vaults to compare."));
    EXPECT_EQ(busy.count(), 0);
    EXPECT_EQ(model->AllRows(), rows);

    // A failing comparison: the error, and the old rows still tick, count and copy.
    Tick(*model->ChoicesModel(), {"a", "b"});
    vault->nameDrifts.push_back(
        []() -> Vault::NameDriftReport { throw Core::Error(QStringLiteral("Vault b cannot be listed.")); });
    Await(model->CompareAsync());
    EXPECT_EQ(model->Error(), std::optional<QString>("Vault b cannot be listed."));
    EXPECT_FALSE(model->IsBusy());
    EXPECT_EQ(model->AllRows(), rows);
    EXPECT_EQ(model->Summary(), summary);
    EXPECT_EQ(model->Columns(), QStringList({"a", "b"}));
    EXPECT_EQ(Shown(), (std::vector<QString>{"x"}));
    Row("x")->SetIsTicked(true);
    EXPECT_EQ(model->TickedCount(), 1);
    EXPECT_EQ(model->SourceIndex(), 0);

    // A missing rules file is a failure of the same kind.
    UseRulesFile("{}");
    QFile::remove(*settings->Current().RulesFile);
    Await(model->CompareAsync());
    EXPECT_TRUE(model->Error()->startsWith("Rules file not found: "));
    EXPECT_EQ(model->AllRows(), rows);
}

TEST_F(CompareTest, OnlyTheNewestOfOverlappingComparisonsApplies)
{
    List({Info("a"), Info("b"), Info("c")}, {"a", "b"});
    vault->hold = true;
    ScriptNames({{"old"}, {}});
    auto first = model->CompareAsync();
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 1; }));
    EXPECT_TRUE(model->IsBusy());
    EXPECT_FALSE(model->CompareCommand()->CanExecute());
    EXPECT_FALSE(model->SyncCommand()->CanExecute());

    Tick(*model->ChoicesModel(), {"a", "b", "c"});
    ScriptNames({{"new"}, {}, {}});
    auto second = model->CompareAsync();
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 2; }));

    vault->Release(1);
    Await(std::move(second));
    EXPECT_FALSE(model->IsBusy());
    EXPECT_EQ(model->Columns(), QStringList({"a", "b", "c"}));
    EXPECT_NE(Row("new"), nullptr);

    vault->Release(0);
    Await(std::move(first));
    EXPECT_EQ(Row("old"), nullptr);
    EXPECT_EQ(model->Columns(), QStringList({"a", "b", "c"}));
    EXPECT_FALSE(model->IsBusy());
    EXPECT_TRUE(model->CompareCommand()->CanExecute());
}

TEST_F(CompareTest, AComparisonOvertakenWhileMakingItsRowsAppliesNothingAndFreesThem)
{
    List({Info("a"), Info("b")}, {"a", "b"});
    std::vector<QString> many;
    for (int i = 0; i < 3 * int(CompareViewModel::RowsPerTurn); ++i)
        many.push_back(QStringLiteral("old-%1").arg(i));
    ScriptNames({many, {}});
    auto first = model->CompareAsync();
    // Caught between two batches of its rows.
    const auto made = [&] { return model->findChildren<CompareRowViewModel *>().size(); };
    ASSERT_TRUE(WaitUntil([&] { return made() >= qsizetype(CompareViewModel::RowsPerTurn); }));
    ASSERT_LT(made(), qsizetype(many.size()));

    ScriptNames({{"new"}, {}});
    Await(model->CompareAsync());
    Await(std::move(first));
    ASSERT_EQ(model->AllRows().size(), 1u);
    EXPECT_EQ(model->AllRows()[0]->Name(), "new");
    EXPECT_EQ(made(), 1);
    EXPECT_FALSE(model->IsBusy());
}

// Another account may sign in next: nothing of the comparison stays, and a comparison or copy
// still under way shows nothing of its result, nor a copy whose comparison after it is.
TEST_F(CompareTest, ClearForgetsTheResultAndWhatWasUnderWayShowsNothing)
{
    enum class Running
    {
        Nothing,
        Comparison,
        Copy,
        ComparisonAfterCopy
    };
    for (const Running running : {Running::Nothing, Running::Comparison, Running::Copy, Running::ComparisonAfterCopy}) {
        SCOPED_TRACE(int(running));
        List({Info("a"), Info("b")}, {"a", "b"});
        ScriptNames({{"db-pass", "api-key"}, {"api-key"}});
        Await(model->CompareAsync());
        Row("db-pass")->SetIsTicked(true);
        ASSERT_EQ(model->TickedCount(), 1);
        const QPointer<CompareRowViewModel> earlier = model->AllRows()[0];

        const int held = vault->HeldCount();
        vault->hold = true;
        std::optional<QCoro::Task<void>> underWay;
        if (running == Running::Comparison) {
            ScriptNames({{"late"}, {}});
            underWay = model->CompareAsync();
        } else if (running == Running::Copy || running == Running::ComparisonAfterCopy) {
            vault->syncs.push_back([] {
                return std::vector<Vault::SecretSyncResult>{
                    {"db-pass",
                     {Vault::SecretWriteResult{Vault::VaultReference{"b", {}}, Vault::SecretWriteOutcome::Failed,
                                               std::nullopt, std::optional<QString>("Forbidden.")}}}};
            });
            ScriptNames({{"late"}, {}});
            underWay = model->SyncAsync();
        }
        if (underWay) {
            ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == held + 1; }));
        }
        if (running == Running::ComparisonAfterCopy) {
            vault->Release(held);
            ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == held + 2; }));
        }
        const auto calls = vault->calls.size();

        model->Clear();
        vault->hold = false;
        vault->ReleaseAll();
        if (underWay)
            Await(std::move(*underWay));
        Pump();
        EXPECT_TRUE(model->Columns().isEmpty());
        EXPECT_TRUE(model->AllRows().empty());
        EXPECT_TRUE(model->Rows().empty());
        EXPECT_EQ(model->Summary(), std::nullopt);
        EXPECT_EQ(model->Status(), std::nullopt);
        EXPECT_EQ(model->Error(), std::nullopt);
        EXPECT_EQ(model->SourceNote(), std::nullopt);
        EXPECT_EQ(model->SourceIndex(), -1);
        EXPECT_EQ(model->TickedCount(), 0);
        EXPECT_FALSE(model->IsBusy());
        EXPECT_TRUE(model->CompareCommand()->CanExecute());
        // A cleared copy does not compare again.
        EXPECT_EQ(vault->calls.size(), calls);
        // Nor do the cleared vaults: turning to values and back has nothing to compare again.
        model->SetCompareValues(true);
        model->SetCompareValues(false);
        Pump();
        EXPECT_EQ(vault->calls.size(), calls);
        vault->nameDrifts = {};
        vault->syncs = {};

        // The rows of the result before go once the next result is shown.
        ScriptNames({{"next"}, {}});
        Await(model->CompareAsync());
        Pump();
        EXPECT_FALSE(earlier);
        EXPECT_EQ(model->Columns(), QStringList({"a", "b"}));
    }
}

TEST_F(CompareTest, TheSourceIsTheVaultThatHoldsMostTickedSecretsWithTiesKept)
{
    List({Info("a"), Info("b"), Info("c")}, {"a", "b", "c"});
    // a lacks s2; b holds all; c holds all.
    ScriptNames({{"s1"}, {"s1", "s2"}, {"s1", "s2"}});
    model->SetShowAll(true);
    Await(model->CompareAsync());
    EXPECT_EQ(model->SourceIndex(), -1);

    Row("s1")->SetIsTicked(true);
    EXPECT_EQ(model->SourceIndex(), 0); // all hold s1: the leftmost
    EXPECT_FALSE(model->SourceNote());

    Row("s2")->SetIsTicked(true);
    EXPECT_EQ(model->SourceIndex(), 1); // a cannot supply s2: the leftmost of b and c
    EXPECT_FALSE(model->SourceNote());

    model->SetSourceIndex(2); // a tie: the user's pick stays through further ticks
    Row("s1")->SetIsTicked(false);
    EXPECT_EQ(model->SourceIndex(), 2);

    model->SetSourceIndex(0);
    EXPECT_EQ(model->SourceNote(),
              std::optional<QString>("a does not hold 1 of the ticked secrets, so it fails to copy."));
    Row("s1")->SetIsTicked(true);
    EXPECT_EQ(model->SourceIndex(), 1); // a is worse than b: the proposal moves
    EXPECT_FALSE(model->SourceNote());

    // Clearing counts once, not once per row.
    QSignalSpy counted(model.get(), &CompareViewModel::tickedCountChanged);
    model->ClearTicksCommand()->Execute();
    EXPECT_EQ(counted.count(), 1);
    EXPECT_EQ(model->TickedCount(), 0);
    EXPECT_FALSE(model->HasTicked());
    EXPECT_FALSE(model->SourceNote());
}

TEST_F(CompareTest, TheSyncAsksWithTheNamesCopiesAndComparesAgainKeepingItsTexts)
{
    List({Info("a"), Info("b"), Info("c")}, {"a", "b", "c"});
    std::vector<QString> names;
    for (int i = 1; i <= 12; ++i)
        names.push_back(QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0')));
    ScriptNames({names, {}, {"s01"}});
    Await(model->CompareAsync());
    for (CompareRowViewModel *row : model->AllRows())
        row->SetIsTicked(true);
    ASSERT_EQ(model->SourceIndex(), 0);

    // No: nothing is written.
    dialogs.answers.push_back(false);
    Await(model->SyncCommand()->ExecuteAsync());
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].question, "Copy 12 secrets from a to b, c?");
    EXPECT_EQ(
        dialogs.asked[0].detail,
        std::optional<QString>("s01, s02, s03, s04, s05, s06, s07, s08, s09, s10 and 2 more.\n\nThe values are "
                               "copied inside Tarnwick and never shown. Vaults that already hold the same value "
                               "are skipped. Each write is a new version, so the old values stay in the history."));
    EXPECT_EQ(vault->calls.size(), 1u);

    // Yes: six failures, of which five are listed; the new comparison keeps both texts.
    vault->syncs.push_back([names] {
        std::vector<Vault::SecretSyncResult> results;
        for (const QString &name : names) {
            const bool fails = name <= QStringLiteral("s06");
            Vault::SecretWriteResult toB{
                References({Info("b")})[0],
                fails ? Vault::SecretWriteOutcome::Failed : Vault::SecretWriteOutcome::Written, std::nullopt,
                fails && name != QStringLiteral("s02") ? std::optional<QString>("Forbidden.") : std::nullopt};
            Vault::SecretWriteResult toC{References({Info("c")})[0], name == QStringLiteral("s01")
                                                                         ? Vault::SecretWriteOutcome::AlreadySame
                                                                         : Vault::SecretWriteOutcome::Written};
            results.push_back({name, {toB, toC}});
        }
        return results;
    });
    ScriptNames({names, names, names});
    // The vaults written to are counted again on the vault list (through the hub), once each, in
    // the order of their first write.
    QSignalSpy written(services.get(), &KeyVault::Desktop::KeyVaultServices::secretsWritten);
    Await(model->SyncCommand()->ExecuteAsync());
    ASSERT_EQ(written.count(), 1);
    EXPECT_EQ(written[0][0].value<QList<QUrl>>(), (QList<QUrl>{Info("c").VaultUri, Info("b").VaultUri}));
    const auto &sync = vault->calls[1];
    EXPECT_EQ(sync.operation, "sync");
    EXPECT_EQ(sync.vaults, References({Info("a"), Info("b"), Info("c")}));
    EXPECT_EQ(sync.names, names);
    EXPECT_EQ(vault->calls[2].operation, "nameDrift");
    EXPECT_EQ(model->Status(),
              std::optional<QString>("Copied 12 secrets from a: 17 written, 1 already the same, 6 failed."));
    EXPECT_EQ(model->Error(),
              std::optional<QString>("s01 to b: Forbidden. s02 to b: unknown reason s03 to b: Forbidden. "
                                     "s04 to b: Forbidden. s05 to b: Forbidden."));
    EXPECT_EQ(model->TickedCount(), 0);
    EXPECT_FALSE(model->HasTicked());
    for (const CompareRowViewModel *row : model->AllRows())
        EXPECT_FALSE(row->IsTicked());
    EXPECT_FALSE(model->IsBusy());

    // One name, and a failure of the whole call: "Not copied", kept after the comparison; the
    // status line of the last copy stays.
    Row("s01")->SetIsTicked(true);
    model->SetSourceIndex(2);
    vault->syncs.push_back([]() -> std::vector<Vault::SecretSyncResult> {
        throw Core::Error(QStringLiteral("Sign in to Tarnwick first."));
    });
    ScriptNames({names, names, names});
    Await(model->SyncCommand()->ExecuteAsync());
    EXPECT_EQ(dialogs.asked.back().question, "Copy 1 secret from c to a, b?");
    EXPECT_EQ(dialogs.asked.back().detail->left(5), "s01.\n");
    EXPECT_EQ(model->Error(), std::optional<QString>("Not copied: Sign in to Tarnwick first."));
    EXPECT_EQ(written.count(), 1);
    EXPECT_EQ(model->Status(),
              std::optional<QString>("Copied 12 secrets from a: 17 written, 1 already the same, 6 failed."));
    EXPECT_EQ(vault->calls.back().operation, "nameDrift");
}

TEST_F(CompareTest, SyncWithoutTicksOrSourceSaysNothingAndTheSwitchComparesTheTicksOfNow)
{
    List({Info("a"), Info("b"), Info("c")}, {"a", "b"});
    Await(model->SyncAsync());
    EXPECT_TRUE(dialogs.asked.empty());

    ScriptNames({{"x"}, {}});
    Await(model->CompareAsync());
    Await(model->SyncAsync());
    EXPECT_TRUE(dialogs.asked.empty());

    Tick(*model->ChoicesModel(), {"a", "b", "c"});
    ScriptValues({Info("a"), Info("b"), Info("c")},
                 {Vault::ValueDriftRow{
                     QStringLiteral("x"), {Present(0), Marker(Vault::ValueState::Missing), Present(1)}, false}});
    model->SetCompareValues(true);
    ASSERT_TRUE(WaitUntil([&] { return !model->IsBusy() && model->Columns().size() == 3; }));
    EXPECT_EQ(vault->calls.back().operation, "valueDrift");
    EXPECT_EQ(Texts(Row("x")), (std::vector<QString>{"A", "-", "B"}));
}

} // namespace
