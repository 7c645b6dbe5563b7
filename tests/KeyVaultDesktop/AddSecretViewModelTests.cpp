#include "DialogsFixture.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/AddSecretViewModel.h"

#include "Tarnwick.Vault/KeyVault/ISecretClient.h"

#include <QSignalSpy>

namespace Tarnwick::Testing {

namespace {

using KeyVault::Desktop::AddSecretViewModel;
using Vault::SecretAddOutcome;
using Vault::SecretAddResult;

const QString PatternText = QStringLiteral("Secret names use only letters, digits and dashes, up to 127 characters.");
const QString LengthText = QStringLiteral("The password length must be from 8 to 256.");

class AddSecretTest : public DialogsTest
{
public:
    std::unique_ptr<AddSecretViewModel> Make(std::vector<QString> known = {QStringLiteral("Existing-Name")})
    {
        return std::make_unique<AddSecretViewModel>(TestVault(), known, *services, [this] { ++callbacks; });
    }

    static std::function<std::vector<SecretAddResult>()> Answer(SecretAddOutcome outcome,
                                                                std::optional<QString> error = std::nullopt)
    {
        return [outcome, error] {
            SecretAddResult result;
            result.Vault = KeyVaultServices::ToReference(TestVault());
            result.Outcome = outcome;
            result.Error = error;
            return std::vector<SecretAddResult>{result};
        };
    }

    using KeyVaultServices = KeyVault::Desktop::KeyVaultServices;
};

TEST_F(AddSecretTest, ChecksNameLengthAndValueBeforeAnythingIsAsked)
{
    struct Case
    {
        const char *name;
        bool typed;
        const char *length;
        const char *value;
        std::optional<QString> error; // none: passes the checks and reaches the question
    };
    const QString name127(127, u'a');
    const QString name128(128, u'a');
    const std::vector<Case> cases = {
        {"  Api-Key  ", false, "32", "", std::nullopt},
        {"Db_Password", false, "32", "", PatternText},
        {"Db.Password", false, "32", "", PatternText},
        {"", false, "32", "", PatternText},
        {"existing-NAME", false, "32", "",
         QStringLiteral("existing-NAME is already in kv-orders. Edit it in the vault editor instead.")},
        {"Api-Key", false, " 64 ", "", std::nullopt},
        {"Api-Key", false, "+64", "", std::nullopt},
        {"Api-Key", false, "8", "", std::nullopt},
        {"Api-Key", false, "256", "", std::nullopt},
        {"Api-Key", false, "7", "", LengthText},
        {"Api-Key", false, "257", "", LengthText},
        {"Api-Key", false, "64 1", "", LengthText},
        {"Api-Key", false, "6.4", "", LengthText},
        {"Api-Key", false, "", "", LengthText},
        {"Api-Key", false, "99999999999", "", LengthText},
        {"Api-Key", false, "1,024", "", LengthText},
        {"Api-Key", true, "nonsense", " ", std::nullopt},
        {"Api-Key", true, "32", "", QStringLiteral("Type a value.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.length + " / typed " + (c.typed ? "yes" : "no"));
        auto model = Make();
        model->SetSecretName(QString::fromUtf8(c.name));
        model->SetIsTyped(c.typed);
        model->SetLength(QString::fromUtf8(c.length));
        model->SetValue(QString::fromUtf8(c.value));
        dialogs.asked.clear();
        dialogs.answers = {false};
        Await(model->AddAsync());
        EXPECT_EQ(model->Error(), c.error);
        EXPECT_EQ(dialogs.asked.size(), c.error ? 0u : 1u);
        EXPECT_TRUE(vault->calls.empty());
    }
    for (const QString &name : {name127, name128}) {
        auto model = Make();
        model->SetSecretName(name);
        dialogs.answers = {false};
        Await(model->AddAsync());
        EXPECT_EQ(model->Error(), name.size() == 127 ? std::nullopt : std::optional<QString>(PatternText));
    }
}

TEST_F(AddSecretTest, AGeneratedPasswordIsAddedCopiedAndNeverKeptWhileTheDialogStaysOpenCleared)
{
    auto model = Make();
    model->SetSecretName(QStringLiteral("  Api-Key "));
    model->SetContentType(QStringLiteral("password"));
    model->SetLength(QStringLiteral("40"));
    model->SetUseSymbols(false);
    vault->adds.push_back(Answer(SecretAddOutcome::Added));
    vault->hold = true;
    model->AddCommand()->Execute();

    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 1; }));
    EXPECT_TRUE(model->IsBusy());
    EXPECT_FALSE(model->AddCommand()->CanExecute());
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].question, "Add Api-Key to kv-orders?");
    EXPECT_EQ(dialogs.asked[0].detail,
              "Tarnwick makes the password and puts it on the clipboard. It is never shown or saved.");
    vault->ReleaseAll();
    ASSERT_TRUE(WaitUntil([&] { return !model->AddCommand()->IsRunning(); }));

    ASSERT_EQ(vault->calls.size(), 1u);
    const auto &call = vault->calls[0];
    EXPECT_EQ(call.name, "Api-Key");
    EXPECT_FALSE(call.recover);
    EXPECT_EQ(call.contentType, "password");
    ASSERT_EQ(call.vaults.size(), 1u);
    EXPECT_EQ(call.vaults[0].VaultUri, TestVault().VaultUri);
    EXPECT_EQ(call.value.size(), 40);
    for (const QChar c : call.value)
        EXPECT_TRUE(c.isLetterOrNumber()) << "no symbols were asked for";
    ASSERT_EQ(clipboard.size(), 1u);
    EXPECT_EQ(clipboard[0], call.value);

    EXPECT_EQ(model->Status(),
              "Added Api-Key to kv-orders. The password is on the clipboard, kept out of clipboard history.");
    EXPECT_EQ(model->Error(), std::nullopt);
    EXPECT_TRUE(model->CanClearClipboard());
    EXPECT_FALSE(model->IsBusy());
    EXPECT_TRUE(model->SecretName().isEmpty());
    EXPECT_TRUE(model->Value().isEmpty());
    EXPECT_EQ(model->Length(), "40");
    EXPECT_FALSE(model->UseSymbols());
    EXPECT_EQ(model->ContentType(), "password");
    EXPECT_EQ(callbacks, 1);

    // The added name has joined the known names: a repeat is refused before any request.
    model->SetSecretName(QStringLiteral("API-KEY"));
    Await(model->AddAsync());
    EXPECT_EQ(model->Error(), "API-KEY is already in kv-orders. Edit it in the vault editor instead.");
    EXPECT_EQ(vault->calls.size(), 1u);
}

TEST_F(AddSecretTest, ADeletedNameIsRecoveredOnlyAfterTheSecondYes)
{
    {
        SCOPED_TRACE("recovered");
        auto model = Make();
        model->SetSecretName(QStringLiteral("Old-Key"));
        clipboardKept = false;
        vault->adds.push_back(Answer(SecretAddOutcome::Deleted));
        vault->adds.push_back(Answer(SecretAddOutcome::Recovered));
        Await(model->AddAsync());
        ASSERT_EQ(vault->calls.size(), 2u);
        EXPECT_FALSE(vault->calls[0].recover);
        EXPECT_TRUE(vault->calls[1].recover);
        EXPECT_EQ(vault->calls[1].value, vault->calls[0].value);
        ASSERT_EQ(dialogs.asked.size(), 2u);
        EXPECT_EQ(dialogs.asked[1].question, "Recover Old-Key in kv-orders?");
        EXPECT_EQ(dialogs.asked[1].detail,
                  "It was deleted and is waiting to be purged, so Key Vault keeps the name. Tarnwick recovers it, with "
                  "all its versions, and saves the new value as a new version. Nothing is purged.");
        EXPECT_EQ(model->Status(), "Recovered Old-Key in kv-orders and saved the new value. The password is on the "
                                   "clipboard. Clear it when you are done.");
        EXPECT_EQ(callbacks, 1);
    }
    {
        SCOPED_TRACE("recovery refused");
        vault->calls.clear();
        dialogs.asked.clear();
        clipboard.clear();
        auto model = Make();
        model->SetSecretName(QStringLiteral("Old-Key"));
        vault->adds.push_back(Answer(SecretAddOutcome::Deleted));
        dialogs.answers = {true, false};
        Await(model->AddAsync());
        EXPECT_EQ(vault->calls.size(), 1u);
        EXPECT_EQ(model->Error(), "Old-Key was deleted and is waiting to be purged, so nothing was changed.");
        EXPECT_EQ(model->Status(), std::nullopt);
        EXPECT_EQ(model->SecretName(), "Old-Key");
        EXPECT_TRUE(clipboard.empty());
        EXPECT_FALSE(model->IsBusy());
        EXPECT_EQ(callbacks, 1);
    }
}

TEST_F(AddSecretTest, RefusalsAndFailuresKeepTheFieldsAndSayWhy)
{
    struct Case
    {
        const char *what;
        std::function<std::vector<SecretAddResult>()> answer;
        QString error;
    };
    const std::vector<Case> cases = {
        {"exists", Answer(SecretAddOutcome::AlreadyExists),
         QStringLiteral(
             "New-Key is already in kv-orders, so nothing was changed. Edit it in the vault editor instead.")},
        {"failed", Answer(SecretAddOutcome::Failed, QStringLiteral("Operation set is not allowed.")),
         QStringLiteral("Not added: Operation set is not allowed.")},
        {"thrown",
         []() -> std::vector<SecretAddResult> {
             throw Vault::KeyVaultRequestException(403, QStringLiteral("Forbidden"), QString(),
                                                   QStringLiteral("Caller is not authorized.\r\nStatus: 403"));
         },
         QStringLiteral("Not added: Caller is not authorized.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        vault->calls.clear();
        vault->adds.clear();
        auto model = Make();
        model->SetSecretName(QStringLiteral("New-Key"));
        model->SetIsTyped(true);
        model->SetValue(QStringLiteral("s3cret"));
        vault->adds.push_back(c.answer);
        Await(model->AddAsync());
        EXPECT_EQ(model->Error(), c.error);
        EXPECT_EQ(model->Status(), std::nullopt);
        EXPECT_EQ(model->SecretName(), "New-Key");
        EXPECT_EQ(model->Value(), "s3cret");
        EXPECT_FALSE(model->IsBusy());
        EXPECT_EQ(callbacks, 0);
        EXPECT_TRUE(clipboard.empty());
        // Only a name the vault says it has joins the known names.
        vault->adds.push_back(Answer(SecretAddOutcome::Failed, QStringLiteral("again")));
        Await(model->AddAsync());
        EXPECT_EQ(vault->calls.size(), std::string(c.what) == "exists" ? 1u : 2u);
    }
}

TEST_F(AddSecretTest, ATypedValueIsSentExactlyAndNeverCopied)
{
    auto model = Make();
    model->SetSecretName(QStringLiteral("Blank"));
    model->SetIsTyped(true);
    model->SetValue(QStringLiteral(" "));
    model->SetContentType(QStringLiteral("  "));
    vault->adds.push_back(Answer(SecretAddOutcome::Added));
    Await(model->AddAsync());
    ASSERT_EQ(vault->calls.size(), 1u);
    EXPECT_EQ(vault->calls[0].value, " ");
    EXPECT_EQ(dialogs.asked[0].detail, "The value you typed is sent to the vault and never shown or saved.");
    EXPECT_TRUE(clipboard.empty());
    EXPECT_FALSE(model->CanClearClipboard());
    EXPECT_EQ(model->Status(), "Added Blank to kv-orders.");
    EXPECT_TRUE(model->Value().isEmpty());

    // Generated without the copy: never on the clipboard either.
    auto uncopied = Make();
    uncopied->SetSecretName(QStringLiteral("Other"));
    uncopied->SetCopyPassword(false);
    vault->adds.push_back(Answer(SecretAddOutcome::Added));
    Await(uncopied->AddAsync());
    EXPECT_EQ(dialogs.asked[1].detail,
              "Tarnwick makes the password. It is never shown, saved or copied, so only the vault holds it.");
    EXPECT_TRUE(clipboard.empty());
    EXPECT_EQ(uncopied->Status(), "Added Other to kv-orders.");
}

TEST_F(AddSecretTest, AValueTypedWhileTheAddRanIsNotPutOnTheClipboard)
{
    auto model = Make();
    model->SetSecretName(QStringLiteral("Typed"));
    model->SetIsTyped(true);
    model->SetValue(QStringLiteral("typed-value"));
    vault->adds.push_back(Answer(SecretAddOutcome::Added));
    vault->hold = true;
    model->AddCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return vault->HeldCount() == 1; }));
    model->SetIsGenerated(true);
    vault->ReleaseAll();
    ASSERT_TRUE(WaitUntil([&] { return !model->AddCommand()->IsRunning(); }));
    EXPECT_TRUE(clipboard.empty());
    EXPECT_EQ(model->Status(), "Added Typed to kv-orders.");
}

TEST_F(AddSecretTest, AClipboardFailureAfterTheAddKeepsTheOutcomeAndSaysHowToCopy)
{
    auto model = Make();
    model->SetSecretName(QStringLiteral("Api-Key"));
    clipboardFailure = QStringLiteral("The clipboard is busy.");
    vault->adds.push_back(Answer(SecretAddOutcome::Added));
    Await(model->AddAsync());
    EXPECT_EQ(model->Status(), "Added Api-Key to kv-orders.");
    EXPECT_EQ(model->Error(), "Api-Key was added, but the password could not be put on the clipboard: The clipboard is "
                              "busy. Copy it from the vault editor with the Copy button on its row.");
    EXPECT_FALSE(model->CanClearClipboard());
    EXPECT_TRUE(model->SecretName().isEmpty());
    EXPECT_FALSE(model->IsBusy());
    EXPECT_EQ(callbacks, 1);
}

TEST_F(AddSecretTest, ClearClipboardEmptiesItOrSaysWhyNot)
{
    auto model = Make();
    model->SetSecretName(QStringLiteral("Api-Key"));
    vault->adds.push_back(Answer(SecretAddOutcome::Added));
    Await(model->AddAsync());
    ASSERT_TRUE(model->CanClearClipboard());

    clipboardFailure = QStringLiteral("The clipboard is busy.");
    model->ClearClipboardCommand()->Execute();
    EXPECT_EQ(model->Error(), "Could not clear the clipboard: The clipboard is busy.");
    EXPECT_TRUE(model->CanClearClipboard());

    clipboardFailure.reset();
    model->ClearClipboardCommand()->Execute();
    ASSERT_EQ(clipboard.size(), 2u);
    EXPECT_TRUE(clipboard[1].isEmpty());
    EXPECT_FALSE(model->CanClearClipboard());
    EXPECT_EQ(model->Status(), "Clipboard cleared.");
}

TEST_F(AddSecretTest, TheRulesFileIsAskedBeforeTheQuestion)
{
    auto model = Make();
    model->SetSecretName(QStringLiteral("Api-Key"));
    model->SetIsTyped(true);
    model->SetValue(QStringLiteral("nope"));
    UseRulesFile(R"({"vault": {"secrets": {"Api-*": {"pattern": "^k-"}}}})");
    Await(model->AddAsync());
    ASSERT_TRUE(model->Error().has_value());
    EXPECT_TRUE(model->Error()->endsWith(QStringLiteral(" Nothing was changed."))) << model->Error()->toStdString();
    EXPECT_TRUE(dialogs.asked.empty());

    UseRulesFile("{ not json");
    Await(model->AddAsync());
    ASSERT_TRUE(model->Error().has_value());
    EXPECT_TRUE(model->Error()->startsWith(QStringLiteral("The rules file could not be read: ")));
    EXPECT_TRUE(dialogs.asked.empty());

    UseRulesFile(R"({"vault": {"secrets": {"Api-*": {"pattern": "^k-"}}}})");
    model->SetValue(QStringLiteral("k-123"));
    dialogs.answers = {false};
    Await(model->AddAsync());
    EXPECT_EQ(model->Error(), std::nullopt);
    EXPECT_EQ(dialogs.asked.size(), 1u);
    EXPECT_TRUE(vault->calls.empty());
}

TEST_F(AddSecretTest, TheChoiceSwitchKeepsWhatWasTypedAndClosingForgetsTheValue)
{
    auto model = Make();
    EXPECT_EQ(model->Title(), "Add a secret to kv-orders");
    EXPECT_EQ(model->LengthHint(), "From 8 to 256 characters.");
    QSignalSpy typedChanges(model.get(), &AddSecretViewModel::isTypedChanged);
    model->SetIsTyped(true);
    model->SetValue(QStringLiteral("typed"));
    model->SetIsGenerated(true);
    model->SetIsTyped(true);
    EXPECT_EQ(typedChanges.count(), 3);
    EXPECT_EQ(model->Value(), "typed");
    EXPECT_EQ(model->Length(), "32");
    model->forgetValue();
    EXPECT_TRUE(model->Value().isEmpty());
}

} // namespace

} // namespace Tarnwick::Testing
