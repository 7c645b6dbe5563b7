#include "DialogsFixture.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/KeyVaultActions.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/MainViewModel.h"

#include "Tarnwick.Core/Errors.h"

#include <QDir>
#include <QFile>

namespace Tarnwick::Testing {

namespace {

using Assistant::AssistantCall;
using KeyVault::Desktop::KeyVaultActions;
using KeyVault::Desktop::MainViewModel;

QDateTime At(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

class ActionsTest : public DialogsTest
{
public:
    ActionsTest() { main = std::make_unique<MainViewModel>(*services); }

    void List(std::vector<Vault::VaultInfo> vaults)
    {
        vault->vaultLists.push_back([vaults] { return vaults; });
        vault->finds.push_back([] { return Vault::SecretSearchResult{}; });
        Await(main->Vaults()->LoadAsync());
        ASSERT_EQ(main->Vaults()->AllVaults().size(), vaults.size());
    }

    QString Run(const char *name, const char *arguments)
    {
        return Await(KeyVaultActions::RunAsync(
            *main, *services,
            AssistantCall{QStringLiteral("id"), QString::fromUtf8(name), QString::fromUtf8(arguments)}, {}));
    }

    std::unique_ptr<MainViewModel> main;
};

Vault::SecretSummary Secret(const char *name, std::optional<QDateTime> updated, bool enabled = true,
                            std::optional<QDateTime> expires = {},
                            Vault::SecretAttention attention = Vault::SecretAttention::None)
{
    return Vault::SecretSummary{QString::fromUtf8(name), updated, std::nullopt, enabled, expires, attention};
}

} // namespace

TEST(KeyVaultActionsOffered, FiveReadOnlyActionsWithCompactSchemas)
{
    const auto &offered = KeyVaultActions::Offered();
    ASSERT_EQ(offered.size(), 5u);
    const char *names[] = {"list_secrets", "compare_vaults", "show_history", "check_rules", "select_secret"};
    for (std::size_t i = 0; i < offered.size(); ++i) {
        EXPECT_EQ(offered[i].Name, QString::fromLatin1(names[i]));
        EXPECT_FALSE(offered[i].Changes);
    }
    EXPECT_EQ(offered[2].Parameters, offered[4].Parameters);
    EXPECT_EQ(
        offered[0].Parameters,
        QStringLiteral(
            R"({"type":"object","properties":{"vault":{"type":"string","description":"The vault's name. Left out, the vault open in the editor."},"filter":{"type":"string","description":"Part of a name, to narrow the list."}}})"));
    EXPECT_EQ(
        offered[2].Parameters,
        QStringLiteral(
            R"({"type":"object","properties":{"vault":{"type":"string","description":"The vault's name. Left out, the vault open in the editor."},"secret":{"type":"string","description":"The secret's name."}},"required":["secret"]})"));
    EXPECT_EQ(KeyVaultActions::Short(QStringLiteral("0123456789abcdef0123456789abcdef")), QStringLiteral("01234567"));
    EXPECT_EQ(KeyVaultActions::Short(QStringLiteral("01234567")), QStringLiteral("01234567"));
    EXPECT_EQ(KeyVaultActions::Day(std::nullopt), QStringLiteral("unknown"));
}

TEST_F(ActionsTest, ListSecretsTexts)
{
    List({Listed("kv-b"), Listed("kv-a")});
    const QDateTime day = At("2026-03-04T23:30:00+05:00");
    vault->secretLists.push_back([day] {
        return std::vector<Vault::SecretSummary>{
            Secret("Api-Key", day, true, At("2027-01-02T00:00:00Z"), Vault::SecretAttention::ExpiresSoon),
            Secret("Db-Pass", std::nullopt, false, {}, Vault::SecretAttention::Stale), Secret("Other", day)};
    });
    EXPECT_EQ(Run("list_secrets", R"({"vault":" KV-A ","filter":"a"})"),
              QStringLiteral("kv-a: 2 of 3 secrets\n"
                             "Api-Key: enabled, updated 2026-03-04, expires 2027-01-02, expires soon\n"
                             "Db-Pass: disabled, updated unknown, not changed for a year"));
    EXPECT_FALSE(vault->calls.back().includeCertificates);
    vault->secretLists.push_back([] { return std::vector<Vault::SecretSummary>{}; });
    EXPECT_EQ(Run("list_secrets", R"({"vault":"kv-a","filter":"zz"})"),
              QStringLiteral("No secret in kv-a has zz in its name."));
    vault->secretLists.push_back([] { return std::vector<Vault::SecretSummary>{}; });
    EXPECT_EQ(Run("list_secrets", R"({"vault":"kv-a"})"), QStringLiteral("kv-a has no secrets."));

    // A blank vault falls back to the editor, and there is none.
    EXPECT_EQ(Run("list_secrets", R"({"vault":"  "})"),
              QStringLiteral("No vault is open. Give the vault's name, or ask the user to pick one in the list."));
    EXPECT_EQ(Run("list_secrets", R"({"vault":"nope"})"),
              QStringLiteral("There is no vault called nope. The vaults are kv-a, kv-b."));
    // Arguments that are not an object give no parameter; arguments that are not JSON fail.
    for (const char *arguments : {"", "  ", "[1]", "null"})
        EXPECT_TRUE(Run("list_secrets", arguments).startsWith(QStringLiteral("No vault is open."))) << arguments;
    EXPECT_THROW(Run("list_secrets", "{vault:"), Core::Error);
    EXPECT_EQ(Run("List_secrets", "{}"), QStringLiteral("There is no action called List_secrets."));
}

TEST_F(ActionsTest, CompareVaultsTexts)
{
    List({Listed("kv-a"), Listed("kv-b"), Listed("kv-c")});
    // A single string counts as no names, and nothing ticked means every vault.
    vault->nameDrifts.push_back([] { return Vault::NameDriftReport({}, {}); });
    EXPECT_EQ(Run("compare_vaults", R"({"vaults":"kv-a"})"),
              QStringLiteral("Compared kv-a, kv-b, kv-c by name. 0 of 0 secret names are not in every vault.\n"));
    main->Compare()->Choices()[0]->SetIsChecked(true);
    EXPECT_EQ(Run("compare_vaults", "{}"), QStringLiteral("Give two or more vaults to compare."));

    // A vault named twice is compared twice.
    vault->nameDrifts.push_back([] {
        return Vault::NameDriftReport(
            {}, {{QStringLiteral("Api"), {true, false, true}}, {QStringLiteral("Both"), {true, true, true}}});
    });
    EXPECT_EQ(Run("compare_vaults", R"({"vaults":["kv-a","kv-b","KV-A"],"values":"yes"})"),
              QStringLiteral("Compared kv-a, kv-b, kv-a by name. 1 of 2 secret names are not in every vault.\n"
                             "Api: kv-a yes, kv-b missing, kv-a yes"));
    ASSERT_EQ(vault->calls.back().vaults.size(), 3u);

    vault->valueDrifts.push_back([] {
        using Vault::ValueState;
        return Vault::ValueDriftReport(
            {},
            {{QStringLiteral("Same"), {{ValueState::Present, 0}, {ValueState::Present, 0}}, false},
             {QStringLiteral("Diff"), {{ValueState::Present, 0}, {ValueState::Disabled, -1}}, true},
             {QStringLiteral("Gone"), {{ValueState::Present, 0}, {ValueState::Missing, -1}}, false}},
            {std::nullopt, std::nullopt});
    });
    main->Compare()->Choices()[2]->SetIsChecked(true);
    EXPECT_EQ(Run("compare_vaults", R"({"values":true})"),
              QStringLiteral("Compared kv-a, kv-c by value; the same letter means the same value, - means missing, "
                             "off means disabled. 2 of 3 secrets are missing somewhere or differ.\n"
                             "Diff: kv-a A, kv-c off\n"
                             "Gone: kv-a A, kv-c -"));
}

TEST_F(ActionsTest, AtMostEightVaultsButEveryNameIsLookedUp)
{
    std::vector<Vault::VaultInfo> listed;
    for (int i = 1; i <= 9; ++i)
        listed.push_back(Listed(QStringLiteral("kv-%1").arg(i)));
    List(listed);
    UseRulesFile(R"({})");
    vault->ruleChecks.push_back([] { return Vault::RuleCheckReport{}; });
    EXPECT_EQ(Run("check_rules", R"({"vaults":["kv-1","kv-2","kv-3","kv-4","kv-5","kv-6","kv-7","kv-8","kv-9"]})"),
              QStringLiteral("Every rule passed on kv-1, kv-2, kv-3, kv-4, kv-5, kv-6, kv-7, kv-8."));
    EXPECT_EQ(vault->calls.back().vaults.size(), 8u);
    EXPECT_EQ(Run("check_rules", R"({"vaults":["kv-1","kv-2","kv-3","kv-4","kv-5","kv-6","kv-7","kv-8","kv-0"]})"),
              QStringLiteral("There is no vault called kv-0. The vaults are kv-1, kv-2, kv-3, kv-4, kv-5, kv-6, "
                             "kv-7, kv-8, kv-9."));
    vault->ruleChecks.push_back([] {
        return Vault::RuleCheckReport{{},
                                      {{QStringLiteral("kv-1"), QStringLiteral("Api"), QStringLiteral("is missing.")}},
                                      {{QStringLiteral("kv-2"), QStringLiteral("Db"), QStringLiteral("disabled.")}},
                                      1};
    });
    EXPECT_EQ(Run("check_rules", R"({"vaults":["kv-1","kv-2"]})"),
              QStringLiteral("1 problems on kv-1, kv-2.\nkv-1, Api: is missing.\nkv-2, Db: not checked, disabled."));
}

TEST_F(ActionsTest, HistorySelectAndFailures)
{
    List({Listed("kv-a")});
    EXPECT_EQ(Run("show_history", R"({"vault":"kv-a"})"), QStringLiteral("Give the secret's name."));
    EXPECT_TRUE(Run("show_history", R"({"secret":"x"})").startsWith(QStringLiteral("No vault is open.")))
        << "the vault is resolved first";
    vault->histories.push_back([] {
        Vault::SecretHistory history;
        history.Versions = {{QStringLiteral("0123456789abcdef"),
                             At("2026-05-06T10:00:00Z"),
                             true,
                             {},
                             true,
                             Vault::ValueCell{Vault::ValueState::Present, 1},
                             {}},
                            {QStringLiteral("abc"), std::nullopt, false, {}, false, std::nullopt, {}}};
        return history;
    });
    EXPECT_EQ(Run("show_history", R"({"vault":"kv-a","secret":" Api "})"),
              QStringLiteral("Api in kv-a: 2 versions, newest first; the same letter means the same value.\n"
                             "01234567: created 2026-05-06, enabled, current, value B\n"
                             "abc: created unknown, disabled"));
    EXPECT_TRUE(vault->calls.back().letters);
    EXPECT_FALSE(vault->calls.back().authors);
    vault->histories.push_back([] { return Vault::SecretHistory{}; });
    EXPECT_EQ(Run("show_history", R"({"vault":"kv-a","secret":"Api"})"),
              QStringLiteral("Api has no versions in kv-a."));

    // A failing vault answers with the failure; the run goes on.
    vault->histories.push_back([]() -> Vault::SecretHistory { throw Core::Error(QStringLiteral("Vault down.")); });
    EXPECT_EQ(Run("show_history", R"({"vault":"kv-a","secret":"Api"})"),
              QStringLiteral("The action failed: Vault down."));
    // Its lines are scrubbed: the assistant keeps the name that begins a line of a result.
    vault->histories.push_back(
        []() -> Vault::SecretHistory { throw Core::Error(QStringLiteral("Vault down.\nPassword: Hunter2Secret")); });
    EXPECT_EQ(Run("show_history", R"({"vault":"kv-a","secret":"Api"})"),
              QStringLiteral("The action failed: Vault down.\nPassword: ***"));
    EXPECT_EQ(Run("check_rules", "{}"),
              QStringLiteral("No rules file is set. The user picks a tarnwick.json file in Settings."));

    vault->secretLists.push_back([] { return std::vector<Vault::SecretSummary>{}; });
    EXPECT_EQ(Run("select_secret", R"({"vault":"kv-a","secret":"Api"})"),
              QStringLiteral("Opened kv-a in the editor, filtered to Api."));
    ASSERT_TRUE(main->Editor());
    EXPECT_EQ(main->Editor()->Filter(), QStringLiteral("Api"));
    EXPECT_EQ(Run("select_secret", "{}"), QStringLiteral("Opened kv-a in the editor."));
    EXPECT_TRUE(main->Editor()->Filter().isEmpty());
}

// Signed out, the vault list is empty; the model must not be told that the vaults it names do not
// exist. Asking stays possible, as the assistant's key is not the account's.
TEST_F(ActionsTest, SignedOutEveryActionAsksForASignInAndReadsNothing)
{
    List({Listed("kv-a"), Listed("kv-b")});
    UseRulesFile(R"({})");
    main->Compare()->Choices()[0]->SetIsChecked(true);
    main->Compare()->Choices()[1]->SetIsChecked(true);
    Await(account->SignOutAsync());
    ASSERT_TRUE(main->Vaults()->AllVaults().empty());
    vault->calls.clear();

    const QString signedOut =
        QStringLiteral("The user is signed out and must sign in to Tarnwick before the vaults can be read.");
    const std::vector<std::pair<const char *, const char *>> calls = {
        {"list_secrets", R"({"vault":"kv-a"})"},
        {"list_secrets", "{}"},
        {"compare_vaults", R"({"vaults":["kv-a","kv-b"]})"},
        {"compare_vaults", "{}"},
        {"show_history", R"({"vault":"kv-a","secret":"Api"})"},
        {"check_rules", "{}"},
        {"check_rules", R"({"vaults":["kv-a"]})"},
        {"select_secret", R"({"vault":"kv-a","secret":"Api"})"},
    };
    for (const auto &[name, arguments] : calls) {
        SCOPED_TRACE(std::string(name) + " " + arguments);
        EXPECT_EQ(Run(name, arguments), signedOut);
    }
    EXPECT_TRUE(vault->calls.empty());
    EXPECT_FALSE(main->Editor());
    EXPECT_EQ(Run("list_vaults", "{}"), QStringLiteral("There is no action called list_vaults."));
    main->Assistant()->SetInput(QStringLiteral("What is in kv-a?"));
    EXPECT_TRUE(main->Assistant()->AskCommand()->CanExecute());

    // Signed in again, the same call reads the vault.
    vault->vaultLists.push_back([] { return std::vector<Vault::VaultInfo>{Listed("kv-a")}; });
    vault->finds.push_back([] { return Vault::SecretSearchResult{}; });
    signIn.account = Core::SignInAccount{QStringLiteral("ada@contoso.example"), QStringLiteral("tenant-a")};
    Await(account->RefreshAsync());
    ASSERT_TRUE(WaitUntil([&] { return main->Vaults()->AllVaults().size() == 1 && !main->Vaults()->IsLoading(); }));
    vault->secretLists.push_back([] { return std::vector<Vault::SecretSummary>{}; });
    EXPECT_EQ(Run("list_secrets", R"({"vault":"kv-a"})"), QStringLiteral("kv-a has no secrets."));
}

TEST_F(ActionsTest, RulesTextIsCutAtFourThousandCharacters)
{
    EXPECT_FALSE(KeyVaultActions::RulesText(*services));
    UseRulesFile("  " + QByteArray(4001, 'x') + "\n");
    EXPECT_EQ(*KeyVaultActions::RulesText(*services), QStringLiteral("From tarnwick.json:\n") +
                                                          QString(4000, QLatin1Char('x')) +
                                                          QStringLiteral("\n(cut here)"));
    UseRulesFile("{ }");
    EXPECT_EQ(*KeyVaultActions::RulesText(*services), QStringLiteral("From tarnwick.json:\n{ }"));
    EXPECT_EQ(main->AssistantContext().Rules, KeyVaultActions::RulesText(*services));
}

TEST_F(ActionsTest, TheMainViewModelHandsTheActionsToTheAssistant)
{
    ASSERT_TRUE(main->Assistant());
    ASSERT_TRUE(main->Assistant()->Actions());
    EXPECT_EQ(main->Assistant()->Actions()->Offered.size(), 5u);
    EXPECT_FALSE(main->ShowAssistant());
    main->ToggleAssistantCommand()->Execute();
    EXPECT_TRUE(main->ShowAssistant());
}

} // namespace Tarnwick::Testing
