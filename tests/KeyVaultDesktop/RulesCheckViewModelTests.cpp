#include "DialogsFixture.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/RulesCheckViewModel.h"

#include "Tarnwick.Core/Async/Spawn.h"
#include "Tarnwick.Core/Errors.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>

namespace Tarnwick::Testing {

namespace {

using KeyVault::Desktop::RuleProblemViewModel;
using KeyVault::Desktop::RulesCheckViewModel;
using Vault::RuleCheckReport;
using Vault::RuleProblem;

const QByteArray Rules = R"({"vault": {"secrets": {"Api*": {"required": true}}}})";

class RulesCheckTest : public DialogsTest
{
public:
    RulesCheckTest()
    {
        listed = {Listed("kv-a"), Listed("kv-b"), Listed("kv-c")};
        model = std::make_unique<RulesCheckViewModel>(
            *services, [this] { return listed; },
            [this](const Vault::VaultInfo &vault, const QString &filter) { opened.emplace_back(vault.Name, filter); });
        tester = std::make_unique<QAbstractItemModelTester>(model->ProblemsModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        model->SyncChoices();
    }

    void Tick(std::initializer_list<int> rows)
    {
        for (int row : rows)
            model->Choices()[static_cast<std::size_t>(row)]->SetIsChecked(true);
    }

    void Answer(std::vector<RuleProblem> problems, std::vector<RuleProblem> notChecked, int values)
    {
        vault->ruleChecks.push_back([problems, notChecked, values] {
            return RuleCheckReport{{}, problems, notChecked, values};
        });
    }

    std::vector<Vault::VaultInfo> listed;
    std::vector<std::pair<QString, QString>> opened;
    std::unique_ptr<RulesCheckViewModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(RulesCheckTest, TheRefusalsComeBeforeAnyWorkAndTheRulesFileLineFollowsTheSettings)
{
    EXPECT_EQ(model->RulesFileText(), "No rules file is set. Choose one in Settings.");
    Await(model->CheckAsync());
    EXPECT_EQ(model->Error(), "Choose a tarnwick.json rules file in Settings first.");

    Tick({0});
    Await(model->CheckAsync());
    EXPECT_EQ(model->Error(), "Choose a tarnwick.json rules file in Settings first.");

    QSignalSpy announced(model.get(), &RulesCheckViewModel::rulesFileTextChanged);
    UseRulesFile(Rules);
    model->Choices()[0]->SetIsChecked(false);
    Await(model->CheckAsync());
    EXPECT_EQ(model->Error(), "Tick at least one vault to check.");
    EXPECT_EQ(announced.count(), 1);
    EXPECT_EQ(model->RulesFileText(), *settings->Current().RulesFile);
    EXPECT_TRUE(vault->calls.empty());
    EXPECT_FALSE(model->IsChecking());
    EXPECT_EQ(model->Summary(), std::nullopt);

    model->SyncChoices();
    EXPECT_EQ(announced.count(), 2);
}

TEST_F(RulesCheckTest, ACheckListsProblemsThenNotCheckedRowsWithItsSummary)
{
    UseRulesFile(Rules);
    struct Case
    {
        std::vector<int> ticked;
        std::vector<RuleProblem> problems;
        std::vector<RuleProblem> notChecked;
        int values;
        QString summary;
    };
    const RuleProblem missing{QStringLiteral("kv-a"), QStringLiteral("ApiKey"),
                              QStringLiteral("ApiKey is required but missing.")};
    const RuleProblem pattern{QStringLiteral("kv-c"), QStringLiteral("ApiUrl"),
                              QStringLiteral("ApiUrl does not match the pattern.")};
    const RuleProblem unread{QStringLiteral("kv-c"), QStringLiteral("ApiSecret"),
                             QStringLiteral("ApiSecret could not be read: Forbidden.")};
    const std::vector<Case> cases = {
        {{0}, {}, {}, 1, QStringLiteral("All 1 vault passes. 1 values checked.")},
        {{0, 2}, {missing}, {}, 4, QStringLiteral("1 problem in 2 vaults. 4 values checked.")},
        {{0, 1, 2},
         {missing, pattern},
         {unread},
         0,
         QStringLiteral("2 problems and 1 not checked in 3 vaults. 0 values checked.")},
        {{2}, {}, {unread}, 3, QStringLiteral("0 problems and 1 not checked in 1 vault. 3 values checked.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.summary.toStdString());
        for (auto *choice : model->Choices())
            choice->SetIsChecked(false);
        for (int row : c.ticked)
            Tick({row});
        Answer(c.problems, c.notChecked, c.values);
        Await(model->CheckCommand()->ExecuteAsync());
        EXPECT_EQ(model->Error(), std::nullopt);
        EXPECT_EQ(model->Summary(), c.summary);
        const auto &call = vault->calls.back();
        ASSERT_EQ(call.vaults.size(), c.ticked.size());
        EXPECT_EQ(call.vaults[0].Name, listed[static_cast<std::size_t>(c.ticked[0])].Name);
        EXPECT_FALSE(call.includeCertificates);
        ASSERT_EQ(model->Problems().size(), c.problems.size() + c.notChecked.size());
        for (std::size_t i = 0; i < model->Problems().size(); ++i)
            EXPECT_EQ(model->Problems()[i]->NotChecked(), i >= c.problems.size());
    }
    // The last check's rows: problems before the unchecked values.
    EXPECT_EQ(model->Problems()[0]->Message(), "ApiSecret could not be read: Forbidden.");
}

TEST_F(RulesCheckTest, OpenGoesToTheTickedVaultOfThatExactNameOrNowhere)
{
    UseRulesFile(Rules);
    Tick({0, 1});
    Answer({{QStringLiteral("kv-b"), QStringLiteral("ApiKey"), QStringLiteral("Missing.")},
            {QStringLiteral("KV-A"), QStringLiteral("ApiKey"), QStringLiteral("Missing.")},
            {QStringLiteral("kv-c"), QStringLiteral("ApiKey"), QStringLiteral("Missing.")}},
           {}, 0);
    Await(model->CheckAsync());
    ASSERT_EQ(model->Problems().size(), 3u);
    for (RuleProblemViewModel *row : model->Problems())
        row->OpenCommand()->Execute();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (std::pair<QString, QString>{"kv-b", "ApiKey"}));
}

// Checking again and again keeps only the rows the list may still reach.
TEST_F(RulesCheckTest, RowsOfEarlierChecksGoOnceTheListCannotReachThem)
{
    UseRulesFile(Rules);
    Tick({0});
    const auto check = [&](const char *name) {
        Answer({{QStringLiteral("kv-a"), QString::fromUtf8(name), QStringLiteral("Missing.")}}, {}, 1);
        Await(model->CheckAsync());
        Pump();
        return QPointer<RuleProblemViewModel>(model->Problems().at(0));
    };
    const QPointer<RuleProblemViewModel> first = check("First");
    const QPointer<RuleProblemViewModel> second = check("Second");
    EXPECT_TRUE(first) << "the list may still lay out its removal";
    check("Third");
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(model->findChildren<RuleProblemViewModel *>().size(), 2);
}

// Another account may sign in next: the findings go, and a check under way applies nothing.
TEST_F(RulesCheckTest, ClearForgetsTheFindingsAndACheckUnderWayAppliesNothing)
{
    UseRulesFile(Rules);
    Tick({0});
    Answer({{QStringLiteral("kv-a"), QStringLiteral("ApiKey"), QStringLiteral("Missing.")}}, {}, 2);
    Await(model->CheckAsync());
    ASSERT_EQ(model->Problems().size(), 1u);

    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failing" : "succeeding");
        const int held = vault->HeldCount();
        vault->hold = true;
        if (failing)
            vault->ruleChecks.push_back(
                []() -> RuleCheckReport { throw Core::Error(QStringLiteral("kv-a is gone.")); });
        else
            Answer({{QStringLiteral("kv-a"), QStringLiteral("Late"), QStringLiteral("Missing.")}}, {}, 1);
        auto running = model->CheckAsync();
        ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == held + 1; }));
        model->Clear();
        EXPECT_TRUE(model->Problems().empty());
        EXPECT_EQ(model->Summary(), std::nullopt);
        EXPECT_FALSE(model->IsChecking());
        vault->hold = false;
        vault->ReleaseAll();
        Await(std::move(running));
        EXPECT_TRUE(model->Problems().empty());
        EXPECT_EQ(model->Summary(), std::nullopt);
        EXPECT_EQ(model->Error(), std::nullopt);
        EXPECT_FALSE(model->IsChecking());
    }
    EXPECT_EQ(model->Choices().size(), 3u);
    EXPECT_TRUE(model->Choices()[0]->IsChecked());
}

TEST_F(RulesCheckTest, FailuresKeepTheEarlierResultAndTheTicksAreTakenAtTheStart)
{
    UseRulesFile(Rules);
    Tick({0});
    Answer({{QStringLiteral("kv-a"), QStringLiteral("ApiKey"), QStringLiteral("Missing.")}}, {}, 2);
    Await(model->CheckAsync());

    // A vault that cannot be listed fails the whole check.
    vault->ruleChecks.push_back(
        []() -> RuleCheckReport { throw Core::Error(QStringLiteral("kv-a could not be listed.")); });
    Await(model->CheckAsync());
    EXPECT_EQ(model->Error(), "kv-a could not be listed.");
    EXPECT_EQ(model->Problems().size(), 1u);
    EXPECT_EQ(model->Summary(), "1 problem in 1 vault. 2 values checked.");
    EXPECT_FALSE(model->IsChecking());

    // The rules file was deleted after it was chosen, or no longer parses.
    const QString path = *settings->Current().RulesFile;
    ASSERT_TRUE(QFile::remove(path));
    Await(model->CheckAsync());
    EXPECT_EQ(model->Error(), QStringLiteral("Rules file not found: ") + path);
    UseRulesFile("{ not json");
    Await(model->CheckAsync());
    ASSERT_TRUE(model->Error().has_value());
    EXPECT_TRUE(model->Error()->startsWith(path)) << model->Error()->toStdString();
    EXPECT_EQ(model->Problems().size(), 1u);

    // Ticks changed and the list reloaded while a check runs do not change the vaults it covers.
    UseRulesFile(Rules);
    vault->hold = true;
    Answer({{QStringLiteral("kv-a"), QStringLiteral("Other"), QStringLiteral("Missing.")}}, {}, 0);
    model->CheckCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 1; }));
    EXPECT_TRUE(model->IsChecking());
    model->CheckCommand()->Execute(); // refused while one runs
    model->Choices()[0]->SetIsChecked(false);
    listed = {Listed("kv-z")};
    model->SyncChoices();
    vault->ReleaseAll();
    ASSERT_TRUE(WaitUntil([&] { return !model->IsChecking(); }));
    EXPECT_EQ(vault->calls.back().vaults.size(), 1u);
    EXPECT_EQ(vault->calls.back().vaults[0].Name, "kv-a");
    ASSERT_EQ(model->Problems().size(), 1u);
    ASSERT_TRUE(model->Problems()[0]->Vault().has_value());
    EXPECT_EQ(model->Problems()[0]->Vault()->Name, "kv-a");

    // Signed out: the list empties; back in, every vault is unticked.
    listed.clear();
    model->SyncChoices();
    EXPECT_TRUE(model->Choices().empty());
    listed = {Listed("kv-a")};
    model->SyncChoices();
    EXPECT_FALSE(model->Choices()[0]->IsChecked());
}

} // namespace

} // namespace Tarnwick::Testing
