#include "DialogsFixture.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/FindViewModel.h"

#include "Tarnwick.Desktop/Services/RegionNames.h"

#include "Tarnwick.Core/Async/Spawn.h"
#include "Tarnwick.Core/Errors.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>

namespace Tarnwick::Testing {

namespace {

using KeyVault::Desktop::FindRowViewModel;
using KeyVault::Desktop::FindViewModel;
using Vault::SecretMatch;
using Vault::SecretSearchResult;

SecretMatch Match(const char *vault, const char *secret)
{
    const Vault::VaultInfo info = DialogsTest::Listed(QString::fromUtf8(vault));
    return SecretMatch{info.Name, info.VaultUri, info.Location, QString::fromUtf8(secret)};
}

class FindTest : public DialogsTest
{
public:
    FindTest()
    {
        listed = {Listed("kv-a", "westeurope"), Listed("kv-b", "eastus"), Listed("kv-c")};
        model = std::make_unique<FindViewModel>(
            *services, [this] { return listed; },
            [this](const Vault::VaultInfo &vault, const QString &filter) { opened.emplace_back(vault.Name, filter); });
        tester = std::make_unique<QAbstractItemModelTester>(model->ResultsModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    void Answer(std::vector<SecretMatch> matches, std::vector<QString> problems = {})
    {
        vault->finds.push_back([matches, problems] { return SecretSearchResult{matches, problems}; });
    }

    QStringList Rows() const
    {
        QStringList rows;
        for (const FindRowViewModel *row : model->Results())
            rows << row->VaultName() + QStringLiteral("/") + row->SecretName();
        return rows;
    }

    std::vector<Vault::VaultInfo> listed;
    std::vector<std::pair<QString, QString>> opened;
    std::unique_ptr<FindViewModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(FindTest, ASearchListsTheMatchesOfTheVaultsListedAtItsStartWithTheirCounts)
{
    struct Case
    {
        QString text;
        std::vector<SecretMatch> matches;
        QStringList rows;
        QString summary;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("  Db:Main  "), {}, {}, QStringLiteral("0 matches in 0 vaults.")},
        {QStringLiteral("   "), {Match("kv-a", "One")}, {"kv-a/One"}, QStringLiteral("1 match in 1 vault.")},
        {QStringLiteral("x"),
         {Match("kv-b", "Db--Main"), Match("kv-b", "db--main-2")},
         {"kv-b/Db--Main", "kv-b/db--main-2"},
         QStringLiteral("2 matches in 1 vault.")},
        // A vault that left the list is dropped and counted nowhere.
        {QStringLiteral("x"),
         {Match("kv-a", "Api"), Match("kv-gone", "Api"), Match("kv-c", "Api")},
         {"kv-a/Api", "kv-c/Api"},
         QStringLiteral("2 matches in 2 vaults.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.summary.toStdString());
        model->SetText(c.text);
        Answer(c.matches);
        Await(model->SearchCommand()->ExecuteAsync());
        const auto &call = vault->calls.back();
        EXPECT_EQ(call.name, c.text.trimmed());
        EXPECT_FALSE(call.includeCertificates);
        ASSERT_EQ(call.listed.size(), 3u);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(model->Summary(), c.summary);
        EXPECT_EQ(model->Problems(), std::nullopt);
        EXPECT_EQ(model->Error(), std::nullopt);
        EXPECT_FALSE(model->IsSearching());
    }
    EXPECT_EQ(model->Results()[0]->Region(), Desktop::RegionNames::Label(QStringLiteral("westeurope")));
}

TEST_F(FindTest, VaultsThatCouldNotBeListedAreNamedWithTheirReasonsBehind)
{
    Answer({Match("kv-c", "Api")},
           {QStringLiteral("kv-a: Forbidden."), QStringLiteral("kv-b: The vault's firewall: blocks.")});
    Await(model->SearchAsync());
    EXPECT_EQ(Rows(), QStringList{"kv-c/Api"});
    EXPECT_EQ(model->Problems(), "Not searched, because they could not be listed: kv-a, kv-b. Hover for why.");
    EXPECT_EQ(model->ProblemsDetail(), "kv-a: Forbidden.\n\nkv-b: The vault's firewall: blocks.");

    Answer({});
    Await(model->SearchAsync());
    EXPECT_EQ(model->Problems(), std::nullopt);
    EXPECT_EQ(model->ProblemsDetail(), std::nullopt);
}

TEST_F(FindTest, RefusalsAndFailuresKeepTheEarlierResult)
{
    Answer({Match("kv-a", "Api")});
    Await(model->SearchAsync());

    vault->finds.push_back(
        []() -> SecretSearchResult { throw Core::Error(QStringLiteral("Sign in to Tarnwick first.")); });
    Await(model->SearchAsync());
    EXPECT_EQ(model->Error(), "Sign in to Tarnwick first.");
    EXPECT_EQ(Rows(), QStringList{"kv-a/Api"});
    EXPECT_EQ(model->Summary(), "1 match in 1 vault.");
    EXPECT_FALSE(model->IsSearching());

    listed.clear();
    Await(model->SearchAsync());
    EXPECT_EQ(model->Error(), "There are no vaults to search yet. Sign in, or refresh the vault list.");
    EXPECT_EQ(Rows(), QStringList{"kv-a/Api"});
    EXPECT_EQ(vault->calls.size(), 2u);
}

TEST_F(FindTest, ASecondSearchDoesNotStartWhileOneRuns)
{
    vault->hold = true;
    Answer({Match("kv-a", "Api")});
    model->SearchCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 1; }));
    EXPECT_TRUE(model->IsSearching());
    EXPECT_FALSE(model->SearchCommand()->CanExecute());
    model->SearchCommand()->Execute();
    EXPECT_EQ(vault->calls.size(), 1u);
    vault->ReleaseAll();
    ASSERT_TRUE(WaitUntil([&] { return !model->IsSearching(); }));
    EXPECT_EQ(Rows(), QStringList{"kv-a/Api"});
}

TEST_F(FindTest, ManyMatchesAreMadeOverSeveralTurnsAndEndInTheServicesOrder)
{
    // More rows than one turn makes, with a vault that left the list in between.
    std::vector<SecretMatch> matches;
    QStringList expected;
    const int names = static_cast<int>(FindViewModel::RowsPerTurn);
    for (int i = 0; i < names; ++i) {
        const QByteArray name = "s-" + QByteArray::number(i);
        for (const char *vaultName : {"kv-a", "kv-gone", "kv-c"})
            matches.push_back(Match(vaultName, name.constData()));
        expected << QStringLiteral("kv-a/") + QString::fromLatin1(name)
                 << QStringLiteral("kv-c/") + QString::fromLatin1(name);
    }
    Answer(matches);
    QSignalSpy resets(model->ResultsModel(), &QAbstractItemModel::modelReset);
    Await(model->SearchAsync());
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model->Summary(), QString::number(2 * names) + QStringLiteral(" matches in 2 vaults."));
    EXPECT_FALSE(model->IsSearching());
}

TEST_F(FindTest, AnOvertakenSearchAppliesNothing)
{
    struct Case
    {
        const char *name;
        // The older answer lands while it makes its rows, or only once the newer search waits.
        bool whileMakingRows;
    };
    for (const Case &c :
         {Case{"answered after the newer search began", false}, Case{"overtaken while making rows", true}}) {
        SCOPED_TRACE(c.name);
        model = std::make_unique<FindViewModel>(
            *services, [this] { return listed; }, [](const Vault::VaultInfo &, const QString &) {});
        tester = std::make_unique<QAbstractItemModelTester>(model->ResultsModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        vault->hold = true;
        std::vector<SecretMatch> older;
        for (std::size_t i = 0; i < 10 * FindViewModel::RowsPerTurn; ++i)
            older.push_back(Match("kv-a", ("old-" + QByteArray::number(qulonglong(i))).constData()));
        Answer(older);
        Answer({Match("kv-b", "New")});
        const int held = vault->HeldCount();
        Core::Async::spawn(model->SearchAsync(), QStringLiteral("older search"));
        ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == held + 1; }));
        if (c.whileMakingRows) {
            // The older answer lands; once it has made rows, the newer search begins.
            vault->Release(held);
            ASSERT_TRUE(WaitUntil([&] { return !model->findChildren<FindRowViewModel *>().isEmpty(); }));
            Core::Async::spawn(model->SearchAsync(), QStringLiteral("newer search"));
        } else {
            Core::Async::spawn(model->SearchAsync(), QStringLiteral("newer search"));
            ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == held + 2; }));
            vault->Release(held);
            Pump();
        }
        EXPECT_TRUE(Rows().isEmpty());
        EXPECT_EQ(model->Summary(), std::nullopt);
        EXPECT_TRUE(model->IsSearching());
        ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == held + 2; }));
        vault->ReleaseAll();
        ASSERT_TRUE(WaitUntil([&] { return !model->IsSearching(); }));
        Pump();
        EXPECT_EQ(Rows(), QStringList{"kv-b/New"});
        EXPECT_EQ(model->Summary(), "1 match in 1 vault.");
        // The overtaken search's rows went with it.
        EXPECT_EQ(model->findChildren<FindRowViewModel *>().size(), 1);
        vault->hold = false;
    }
}

TEST_F(FindTest, CopyPutsTheValueOnTheClipboardAndSaysWhetherItIsKeptOutOfHistory)
{
    Answer({Match("kv-a", "Api"), Match("kv-b", "Api")});
    Await(model->SearchAsync());
    FindRowViewModel *row = model->Results()[1];

    struct Case
    {
        bool kept;
        std::optional<QString> clipboardFailure;
        bool readFails;
        std::optional<QString> status;
        std::optional<QString> error;
    };
    const QString keptOut = QStringLiteral("Copied Api from kv-b. It is kept out of clipboard history.");
    const QString clear = QStringLiteral("Copied Api from kv-b. Clear the clipboard when you are done.");
    const std::vector<Case> cases = {
        {true, std::nullopt, false, keptOut, std::nullopt},
        {false, std::nullopt, false, clear, std::nullopt},
        // Failures leave the earlier status beside the error.
        {true, std::nullopt, true, clear, QStringLiteral("Could not copy Api: Api is disabled.")},
        {true, QStringLiteral("The clipboard is busy."), false, clear,
         QStringLiteral("Could not copy Api: The clipboard is busy.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status.value_or(QString()).toStdString());
        clipboardKept = c.kept;
        clipboardFailure = c.clipboardFailure;
        clipboard.clear();
        if (c.readFails)
            vault->values.push_back(
                []() -> Vault::RevealedSecret { throw Core::Error(QStringLiteral("Api is disabled.")); });
        else
            vault->values.push_back([] {
                return Vault::RevealedSecret{QStringLiteral("Api"), QStringLiteral("s3cret"), {}, {}};
            });
        Await(row->CopyValueCommand()->ExecuteAsync());
        EXPECT_EQ(vault->calls.back().vaults[0].VaultUri, Listed("kv-b").VaultUri);
        EXPECT_EQ(vault->calls.back().name, "Api");
        EXPECT_EQ(model->Status(), c.status);
        EXPECT_EQ(model->Error(), c.error);
        EXPECT_EQ(clipboard, (c.readFails || c.clipboardFailure) ? std::vector<QString>{}
                                                                 : std::vector<QString>{QStringLiteral("s3cret")});
        // The value is nowhere in the screen's texts.
        EXPECT_FALSE(model->Status().value_or(QString()).contains(QStringLiteral("s3cret")));
    }
}

// Searching again and again keeps only the rows the list may still reach, and never takes a row
// whose copy is under way from under it.
TEST_F(FindTest, RowsOfEarlierSearchesGoOnceTheListCannotReachThem)
{
    Answer({Match("kv-a", "Api"), Match("kv-b", "Api")});
    Await(model->SearchAsync());
    QPointer<FindRowViewModel> first = model->Results()[0];
    QPointer<FindRowViewModel> copying = model->Results()[1];
    vault->hold = true;
    vault->values.push_back([] {
        return Vault::RevealedSecret{QStringLiteral("Api"), QStringLiteral("s3cret"), {}, {}};
    });
    Core::Async::spawn(copying->CopyValueCommand()->ExecuteAsync(), QStringLiteral("copy"));
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 1; }));
    vault->hold = false;

    Answer({Match("kv-c", "Db")});
    Await(model->SearchAsync());
    QPointer<FindRowViewModel> second = model->Results()[0];
    Pump();
    EXPECT_TRUE(first && copying) << "the list may still lay out their removal";

    Answer({Match("kv-a", "Web")});
    Await(model->SearchAsync());
    Pump();
    EXPECT_FALSE(first);
    EXPECT_TRUE(copying) << "its copy is under way";
    EXPECT_TRUE(second);

    vault->ReleaseAll();
    ASSERT_TRUE(WaitUntil([&] { return !copying->IsCopying(); }));
    EXPECT_EQ(clipboard, std::vector<QString>{QStringLiteral("s3cret")});
    Answer({Match("kv-b", "Web")});
    Await(model->SearchAsync());
    Pump();
    EXPECT_FALSE(copying);
    EXPECT_FALSE(second);
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("kv-b/Web")});
}

// Another account may sign in next: the matches and the texts about them go, and a search
// under way applies nothing.
TEST_F(FindTest, ClearForgetsTheMatchesAndASearchUnderWayAppliesNothing)
{
    Answer({Match("kv-a", "Api")}, {QStringLiteral("kv-c: Forbidden.")});
    model->SetText(QStringLiteral("Api"));
    Await(model->SearchAsync());
    ASSERT_EQ(Rows(), QStringList{"kv-a/Api"});
    ASSERT_TRUE(model->Problems());

    vault->hold = true;
    Answer({Match("kv-b", "Late")});
    auto running = model->SearchAsync();
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 1; }));
    model->Clear();
    vault->hold = false;
    vault->ReleaseAll();
    Await(std::move(running));
    Pump();
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_EQ(model->Summary(), std::nullopt);
    EXPECT_EQ(model->Problems(), std::nullopt);
    EXPECT_EQ(model->ProblemsDetail(), std::nullopt);
    EXPECT_EQ(model->Status(), std::nullopt);
    EXPECT_EQ(model->Error(), std::nullopt);
    EXPECT_FALSE(model->IsSearching());
    EXPECT_EQ(model->Text(), "Api");
    EXPECT_EQ(model->findChildren<FindRowViewModel *>().size(), 1)
        << "only the cleared row, which the list may still lay out";
}

// Signed out while a copy reads the value: the copy ends without a word and leaves the
// clipboard alone, whether the read succeeds or fails.
TEST_F(FindTest, ACopyThatEndsAfterAClearShowsNothingAndCopiesNothing)
{
    Answer({Match("kv-a", "Api")});
    Await(model->SearchAsync());
    for (const bool readFails : {false, true}) {
        SCOPED_TRACE(readFails ? "read fails" : "read succeeds");
        if (model->Results().empty()) {
            Answer({Match("kv-a", "Api")});
            Await(model->SearchAsync());
        }
        QPointer<FindRowViewModel> row(model->Results()[0]);
        if (readFails)
            vault->values.push_back(
                []() -> Vault::RevealedSecret { throw Core::Error(QStringLiteral("Api is disabled.")); });
        else
            vault->values.push_back([] {
                return Vault::RevealedSecret{QStringLiteral("Api"), QStringLiteral("s3cret"), {}, {}};
            });
        const int held = vault->HeldCount();
        vault->hold = true;
        row->CopyValueCommand()->Execute();
        ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == held + 1; }));
        model->Clear();
        vault->hold = false;
        vault->ReleaseAll();
        ASSERT_TRUE(WaitUntil([&] { return !row || !row->IsCopying(); }));
        Pump();
        EXPECT_EQ(model->Status(), std::nullopt);
        EXPECT_EQ(model->Error(), std::nullopt);
        EXPECT_TRUE(clipboard.empty());
    }
}

TEST_F(FindTest, OpenAndHistoryGoToThatVaultAndSecret)
{
    Answer({Match("kv-b", "Db--Main")});
    Await(model->SearchAsync());
    FindRowViewModel *row = model->Results()[0];
    row->OpenCommand()->Execute();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (std::pair<QString, QString>{"kv-b", "Db--Main"}));

    row->ShowHistoryCommand()->Execute();
    ASSERT_EQ(windows.opened.size(), 1u);
    EXPECT_EQ(windows.opened[0].vaultUri, Listed("kv-b").VaultUri);
    EXPECT_EQ(windows.opened[0].name, "Db--Main");
    EXPECT_FALSE(windows.opened[0].hasCallback);
}

} // namespace

} // namespace Tarnwick::Testing
