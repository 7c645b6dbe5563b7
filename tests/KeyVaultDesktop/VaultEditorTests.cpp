#include "EditorFixture.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

using namespace Tarnwick;
using namespace Tarnwick::Testing;
using KeyVault::Desktop::SecretRowViewModel;
using KeyVault::Desktop::SecretValueView;
using KeyVault::Desktop::VaultEditorViewModel;

namespace {

using NameList = std::vector<QString>;

class VaultEditorTest : public EditorTest
{
protected:
    void SetUp() override
    {
        vault->Add("db-password", "pw-1");
        vault->Add("Api-Key", "key-1", Vault::SecretAttention::Stale);
        vault->Add("cert-thumb", "thumb", Vault::SecretAttention::ExpiresSoon);
        vault->Add("disabled-one", "", Vault::SecretAttention::None, Vault::ValueState::Disabled);
        editor = MakeEditor();
        tester = std::make_unique<QAbstractItemModelTester>(editor->SecretsModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    void WriteRules(const QByteArray &json)
    {
        QDir().mkpath(DataFolder());
        const QString path = DataFolder() + QStringLiteral("/tarnwick.json");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
        file.close();
        auto current = settings->Current();
        current.RulesFile = path;
        settings->Save(current);
    }

    std::unique_ptr<VaultEditorViewModel> editor;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(VaultEditorTest, ConstructionReadsNothingAndDescribesTheVault)
{
    EXPECT_TRUE(vault->calls.empty());
    EXPECT_EQ(editor->Title(), "kv-orders");
    EXPECT_EQ(editor->Subtitle(), "West Europe");
    EXPECT_EQ(editor->Placement(), QString::fromUtf8("Production / rg-orders \u00b7 https://kv-orders.vault.test/"));
    EXPECT_EQ(editor->Footer(), "");
    EXPECT_EQ(editor->Filter(), "");
}

TEST_F(VaultEditorTest, LoadSortsRowsAndCountsWhatNeedsAttention)
{
    Load(*editor);
    EXPECT_EQ(Names(editor->Secrets()), (NameList{"Api-Key", "cert-thumb", "db-password", "disabled-one"}));
    EXPECT_EQ(editor->Subtitle(), QString::fromUtf8("West Europe \u00b7 4 secrets \u00b7 2 need attention"));
    EXPECT_EQ(editor->Footer(), "Showing 4 of 4 secrets.");
    EXPECT_FALSE(editor->IsLoading());

    struct Case
    {
        std::vector<QString> names;
        QString subtitle;
        QString footer;
    };
    const std::vector<Case> cases{
        {{}, QString::fromUtf8("West Europe \u00b7 0 secrets"), "Showing 0 of 0 secrets."},
        {{"one"}, QString::fromUtf8("West Europe \u00b7 1 secret"), "Showing 1 of 1 secrets."},
    };
    for (const Case &c : cases) {
        vault->secrets.clear();
        for (const QString &name : c.names)
            vault->Add(name, "v");
        Load(*editor);
        EXPECT_EQ(editor->Subtitle(), c.subtitle);
        EXPECT_EQ(editor->Footer(), c.footer);
    }
}

TEST_F(VaultEditorTest, OnlyTheNewestOfOverlappingLoadsAppliesItsListAndFailure)
{
    vault->hold = true;
    auto first = editor->LoadAsync();
    auto second = editor->LoadAsync();
    ASSERT_EQ(vault->Count("list"), 2);
    EXPECT_TRUE(editor->IsLoading());

    // The second answers first; the first, answering last with another list, is dropped.
    vault->Release(1);
    Await(std::move(second));
    EXPECT_FALSE(editor->IsLoading());
    EXPECT_EQ(editor->AllRows().size(), 4u);
    vault->secrets.erase("db-password");
    vault->failures["list"] = "late failure";
    vault->Release(0);
    Await(std::move(first));
    EXPECT_EQ(editor->AllRows().size(), 4u);
    EXPECT_FALSE(editor->Error());

    // The newest load's failure shows and the rows of the last applied load stay.
    vault->hold = false;
    Await(editor->LoadAsync());
    EXPECT_EQ(editor->Error(), std::optional<QString>("late failure"));
    EXPECT_EQ(editor->AllRows().size(), 4u);
    EXPECT_FALSE(editor->IsLoading());
}

TEST_F(VaultEditorTest, AnAppliedLoadTurnsShowValuesOffAndHidesEveryRow)
{
    Load(*editor);
    editor->SetShowValues(true);
    ASSERT_TRUE(WaitUntil([&] { return Row(*editor, "db-password")->IsShown(); }));
    editor->Replace(Row(*editor, "Api-Key"));
    Row(*editor, "Api-Key")->SetEditText("typed");
    SecretRowViewModel *old = Row(*editor, "db-password");
    QPointer<SecretRowViewModel> guard(old);

    Load(*editor);
    EXPECT_FALSE(editor->ShowValues());
    for (SecretRowViewModel *row : editor->AllRows())
        EXPECT_TRUE(row->IsHidden()) << row->Name().toStdString();
    // The old rows forgot their values before they went.
    if (guard) {
        EXPECT_FALSE(guard->Value());
    }
    EXPECT_EQ(vault->Count("values"), 1); // no read after the load
}

TEST_F(VaultEditorTest, FilterTrimsMatchesAnywhereWithoutCaseAndCombinesWithNeedsAttention)
{
    Load(*editor);
    struct Case
    {
        QString filter;
        bool attention;
        NameList shown;
    };
    const std::vector<Case> cases{
        {"   ", false, {"Api-Key", "cert-thumb", "db-password", "disabled-one"}},
        {" KEY ", false, {"Api-Key"}},
        {"d", false, {"db-password", "disabled-one"}},
        {"", true, {"Api-Key", "cert-thumb"}},
        {"e", true, {"Api-Key", "cert-thumb"}},
        {"pass", true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        editor->SetFilter(c.filter);
        editor->SetNeedsAttentionOnly(c.attention);
        EXPECT_EQ(Names(editor->Secrets()), c.shown);
        EXPECT_EQ(editor->Footer(), QString("Showing %1 of 4 secrets.").arg(c.shown.size()));
    }
}

TEST_F(VaultEditorTest, ShowValuesReadsTheVisibleHiddenRowsOnceAndOffForgetsOnlyShownRows)
{
    Load(*editor);
    SecretRowViewModel *api = Row(*editor, "Api-Key");
    SecretRowViewModel *db = Row(*editor, "db-password");
    SecretRowViewModel *cert = Row(*editor, "cert-thumb");
    editor->Replace(cert);
    vault->hold = true;
    auto edit = editor->EditAsync(db); // reading for an edit
    ASSERT_EQ(vault->Count("values"), 1);
    const auto editRead = static_cast<std::size_t>(vault->Last("values"));

    editor->SetShowValues(true);
    ASSERT_EQ(vault->Count("values"), 2);
    EXPECT_EQ(vault->calls.back().names, (NameList{"Api-Key", "disabled-one"}));
    vault->Release(static_cast<std::size_t>(vault->Last("values")));
    ASSERT_TRUE(WaitUntil([&] { return api->IsShown(); }));
    EXPECT_EQ(api->Value(), std::optional<QString>("key-1"));
    EXPECT_TRUE(Row(*editor, "disabled-one")->IsUnavailable());

    editor->SetShowValues(false);
    EXPECT_TRUE(api->IsHidden());
    EXPECT_FALSE(api->Value());
    EXPECT_TRUE(Row(*editor, "disabled-one")->IsHidden());
    EXPECT_TRUE(cert->IsReplacing()); // an open editor stays
    EXPECT_TRUE(db->IsReading());     // a read for an edit stays
    vault->Release(editRead);
    Await(std::move(edit));
    EXPECT_TRUE(db->IsEditing());
    EXPECT_EQ(db->EditText(), "pw-1");
}

TEST_F(VaultEditorTest, WithShowValuesOnFilteringForgetsRowsThatLeaveAndReadsRowsThatCome)
{
    Load(*editor);
    // Off: a row shown through its own Show keeps its value while filtered out.
    Await(editor->ToggleValueAsync(Row(*editor, "db-password")));
    editor->SetFilter("api");
    editor->SetFilter("");
    EXPECT_TRUE(Row(*editor, "db-password")->IsShown());
    const int reads = vault->Count("values");

    editor->SetFilter("api");
    editor->SetShowValues(true);
    ASSERT_TRUE(WaitUntil([&] { return Row(*editor, "Api-Key")->IsShown(); }));
    EXPECT_TRUE(Row(*editor, "db-password")->IsShown()) << "out of view, but the switch was off when it left";
    editor->SetFilter("d");
    EXPECT_TRUE(Row(*editor, "Api-Key")->IsHidden());
    ASSERT_TRUE(WaitUntil([&] { return Row(*editor, "disabled-one")->IsUnavailable(); }));
    EXPECT_EQ(vault->calls.back().names, (NameList{"disabled-one"})); // the shown row is not read again
    EXPECT_EQ(vault->Count("values"), reads + 2);
}

TEST_F(VaultEditorTest, LateAnswersLoseToWhatTheUserDidMeanwhile)
{
    Load(*editor);
    SecretRowViewModel *db = Row(*editor, "db-password");
    vault->hold = true;

    // Show pressed again while reading hides the row; the late answer changes nothing.
    auto show = editor->ToggleValueAsync(db);
    EXPECT_TRUE(db->IsReading());
    Await(editor->ToggleValueAsync(db));
    EXPECT_TRUE(db->IsHidden());
    vault->Release(static_cast<std::size_t>(vault->Last("values")));
    Await(std::move(show));
    EXPECT_TRUE(db->IsHidden());
    EXPECT_FALSE(db->Value());

    // A value that arrives after its row left the view is forgotten, not shown.
    auto again = editor->ToggleValueAsync(db);
    editor->SetFilter("api");
    vault->Release(static_cast<std::size_t>(vault->Last("values")));
    Await(std::move(again));
    EXPECT_TRUE(db->IsHidden());
    EXPECT_FALSE(db->Value());

    // A failed read forgets the rows still reading and shows the failure.
    editor->SetFilter("");
    vault->failures["values"] = "Key Vault said no";
    auto failing = editor->ToggleValueAsync(db);
    vault->Release(static_cast<std::size_t>(vault->Last("values")));
    Await(std::move(failing));
    EXPECT_TRUE(db->IsHidden());
    EXPECT_EQ(editor->Error(), std::optional<QString>("Key Vault said no"));
}

TEST_F(VaultEditorTest, UnavailableValuesAndEditorsThatOpen)
{
    Load(*editor);
    QSignalSpy opened(editor.get(), &VaultEditorViewModel::editorOpened);
    SecretRowViewModel *off = Row(*editor, "disabled-one");
    Await(editor->ToggleValueAsync(off));
    EXPECT_TRUE(off->IsUnavailable());
    EXPECT_EQ(off->UnavailableText(), std::optional<QString>("Disabled"));
    EXPECT_FALSE(off->Error());
    Await(editor->EditAsync(off));
    EXPECT_TRUE(off->IsUnavailable());
    EXPECT_EQ(off->Error(), std::optional<QString>(
                                "The current value cannot be read. Use Replace without reading to set a new one."));
    EXPECT_EQ(opened.count(), 0);

    // A secret gone since the list: "Not found".
    vault->secrets.erase("Api-Key");
    Await(editor->ToggleValueAsync(Row(*editor, "Api-Key")));
    EXPECT_EQ(Row(*editor, "Api-Key")->UnavailableText(), std::optional<QString>("Not found"));

    SecretRowViewModel *db = Row(*editor, "db-password");
    Await(editor->EditAsync(db));
    EXPECT_TRUE(db->IsEditing());
    EXPECT_EQ(db->EditText(), "pw-1");
    EXPECT_FALSE(db->Value());
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).value<SecretRowViewModel *>(), db);
    editor->Replace(db);
    EXPECT_TRUE(db->IsReplacing());
    EXPECT_EQ(db->EditText(), "");
    EXPECT_EQ(opened.count(), 2);
    // The eye on an open editor closes it without saving.
    db->SetEditText("typed");
    Await(editor->ToggleValueAsync(db));
    EXPECT_TRUE(db->IsHidden());
    EXPECT_EQ(db->EditText(), "");
}

TEST_F(VaultEditorTest, SaveChecksEmptyThenRulesThenAsksAndWritesANewVersion)
{
    WriteRules(R"({"vault": {"secrets": {"db-*": {"pattern": "^pw-[0-9]+$"}}}})");
    Load(*editor);
    SecretRowViewModel *db = Row(*editor, "db-password");
    Await(editor->EditAsync(db));

    db->SetEditText("");
    Await(editor->SaveAsync(db));
    EXPECT_EQ(db->Error(), std::optional<QString>("The value is empty. Nothing was changed."));
    EXPECT_TRUE(dialogs.questions.empty());

    db->SetEditText("not a password");
    Await(editor->SaveAsync(db));
    ASSERT_TRUE(db->Error());
    EXPECT_TRUE(db->Error()->endsWith(" Nothing was changed.")) << db->Error()->toStdString();
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_TRUE(db->IsEditing());

    db->SetEditText("pw-2");
    dialogs.answers = {false};
    Await(editor->SaveAsync(db));
    EXPECT_EQ(dialogs.questions.back(), "Save db-password in kv-orders?");
    EXPECT_EQ(dialogs.details.back(), std::optional<QString>("Tarnwick writes a new version, so the old value stays in "
                                                             "the history and can be rolled back."));
    EXPECT_TRUE(db->IsEditing());
    EXPECT_EQ(db->EditText(), "pw-2");
    EXPECT_EQ(vault->Count("set"), 0);

    Await(editor->SaveAsync(db));
    ASSERT_EQ(vault->Count("set"), 1);
    EXPECT_EQ(vault->calls.back().value, std::optional<QString>("pw-2"));
    EXPECT_EQ(vault->calls.back().contentType, std::optional<QString>("text/plain"));
    EXPECT_TRUE(db->IsHidden());
    EXPECT_EQ(db->EditText(), "");
    EXPECT_EQ(db->Updated(), QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_EQ(editor->Status(),
              std::optional<QString>("Saved db-password as a new version. Apps that read "
                                     "configuration at start-up need a restart to pick up the change."));

    // The same value again: nothing written, the date stays.
    Row(*editor, "Api-Key")->SetUpdated("2024-01-01");
    editor->Replace(Row(*editor, "Api-Key"));
    Row(*editor, "Api-Key")->SetEditText("key-1");
    Await(editor->SaveAsync(Row(*editor, "Api-Key")));
    EXPECT_EQ(editor->Status(), std::optional<QString>("Api-Key already holds this value. Nothing was written."));
    EXPECT_EQ(Row(*editor, "Api-Key")->Updated(), "2024-01-01");
}

TEST_F(VaultEditorTest, AFailedSaveReopensTheEditorItCameFromWithTheTypedText)
{
    Load(*editor);
    SecretRowViewModel *db = Row(*editor, "db-password");
    editor->Replace(db);
    db->SetEditText("new-value");
    vault->failedResult = "Forbidden by policy";
    vault->hold = true;
    auto save = editor->SaveAsync(db);
    ASSERT_TRUE(WaitForCall("set", 0));
    EXPECT_EQ(db->View(), SecretValueView::Saving);
    EXPECT_TRUE(db->IsMaskedEditor());
    vault->Release(vault->Last("set"));
    Await(std::move(save));
    EXPECT_TRUE(db->IsReplacing());
    EXPECT_EQ(db->EditText(), "new-value");
    EXPECT_EQ(db->Error(), std::optional<QString>("Not saved: Forbidden by policy"));

    // A thrown failure, with the row forgotten while it wrote: back to the box, empty.
    vault->failedResult.reset();
    vault->failures["set"] = "Connection reset";
    save = editor->SaveAsync(db);
    ASSERT_TRUE(WaitForCall("set", 1));
    db->Forget();
    vault->Release(vault->Last("set"));
    Await(std::move(save));
    EXPECT_TRUE(db->IsReplacing());
    EXPECT_EQ(db->EditText(), "");
    EXPECT_EQ(db->Error(), std::optional<QString>("Not saved: Connection reset"));
}

TEST_F(VaultEditorTest, ASaveWhoseRowWasReloadedAwayReportsOnTheEditorsLine)
{
    Load(*editor);
    SecretRowViewModel *db = Row(*editor, "db-password");
    editor->Replace(db);
    db->SetEditText("new-value");

    // The row goes during the confirmation; the user still says Yes; the write fails.
    dialogs.hold = true;
    vault->failedResult = "Forbidden by policy";
    auto save = editor->SaveAsync(db);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    Load(*editor);
    dialogs.Release();
    Await(std::move(save));
    EXPECT_EQ(editor->Error(), std::optional<QString>("Not saved: db-password: Forbidden by policy"));
    for (SecretRowViewModel *row : editor->AllRows())
        EXPECT_FALSE(row->Error());

    // The row goes during the write, which succeeds: the status says so.
    dialogs.hold = false;
    vault->failedResult.reset();
    db = Row(*editor, "db-password");
    editor->Replace(db);
    db->SetEditText("newer-value");
    vault->hold = true;
    save = editor->SaveAsync(db);
    ASSERT_TRUE(WaitForCall("set", 1));
    Load(*editor);
    vault->Release(vault->Last("set"));
    Await(std::move(save));
    EXPECT_TRUE(editor->Status()->startsWith("Saved db-password as a new version."));
    EXPECT_EQ(vault->secrets["db-password"].value, "newer-value");
}

TEST_F(VaultEditorTest, AnEditorDroppedWhileItsCallsRunIsLeftAlone)
{
    Load(*editor);
    vault->hold = true;
    auto load = editor->LoadAsync();
    auto show = editor->ToggleValueAsync(Row(*editor, "db-password"));
    auto copy = editor->CopyValueAsync(Row(*editor, "Api-Key"));
    editor.reset();
    tester.reset();
    for (std::size_t i = 0; i < vault->calls.size(); ++i)
        vault->Release(i);
    Await(std::move(load));
    Await(std::move(show));
    Await(std::move(copy));
    EXPECT_TRUE(clipboard.isEmpty());
}

TEST_F(VaultEditorTest, CopyValueNameAndClearTheClipboard)
{
    Load(*editor);
    editor->CopyName(Row(*editor, "db-password"));
    EXPECT_EQ(clipboard.back(), "db-password");
    EXPECT_EQ(editor->Status(), std::optional<QString>("Copied the name db-password."));
    EXPECT_FALSE(editor->CanClearClipboard());

    for (const bool keptOut : {false, true}) {
        clipboardKeepsOut = keptOut;
        Await(editor->CopyValueAsync(Row(*editor, "db-password")));
        EXPECT_EQ(clipboard.back(), "pw-1");
        EXPECT_EQ(editor->Status(),
                  std::optional<QString>(keptOut ? "Copied db-password. It is kept out of clipboard history."
                                                 : "Copied db-password. Clear the clipboard when you are done."));
        EXPECT_TRUE(editor->CanClearClipboard());
        EXPECT_TRUE(Row(*editor, "db-password")->IsHidden()); // never shown
        EXPECT_FALSE(Row(*editor, "db-password")->Value());
    }

    editor->ClearClipboardCommand()->Execute();
    EXPECT_EQ(clipboard.back(), "");
    EXPECT_FALSE(editor->CanClearClipboard());
    EXPECT_EQ(editor->Status(), std::optional<QString>("Clipboard cleared."));

    Await(editor->CopyValueAsync(Row(*editor, "disabled-one")));
    EXPECT_EQ(editor->Error(), std::optional<QString>("Could not copy disabled-one: Secret not found: disabled-one"));
    clipboardFailure = "The clipboard is busy.";
    editor->CopyName(Row(*editor, "db-password"));
    EXPECT_EQ(editor->Error(), std::optional<QString>("Could not copy the name db-password: The clipboard is busy."));
    editor->ClearClipboard();
    EXPECT_EQ(editor->Error(), std::optional<QString>("Could not clear the clipboard: The clipboard is busy."));
}

TEST_F(VaultEditorTest, DeleteAsksRemovesTheRowAndOffersAnUndoOfTheLastDeleteOnly)
{
    Load(*editor);
    QSignalSpy counts(editor.get(), &VaultEditorViewModel::secretCountChanged);
    Await(editor->ToggleValueAsync(Row(*editor, "db-password")));
    dialogs.answers = {false};
    Await(editor->DeleteAsync(Row(*editor, "db-password")));
    EXPECT_EQ(dialogs.questions.back(), "Delete db-password from kv-orders?");
    EXPECT_EQ(dialogs.details.back(),
              std::optional<QString>("It is only soft deleted: it stays recoverable until its "
                                     "purge date, nothing is purged, and you can undo straight away."));
    EXPECT_EQ(vault->Count("delete"), 0);

    vault->purgeDate = QDateTime(QDate(2025, 4, 1), QTime(12, 0), Qt::UTC);
    QSignalSpy removed(editor->SecretsModel(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(editor->SecretsModel(), &QAbstractItemModel::rowsInserted);
    Await(editor->DeleteAsync(Row(*editor, "db-password")));
    EXPECT_EQ(Names(editor->Secrets()), (NameList{"Api-Key", "cert-thumb", "disabled-one"}));
    // The row goes where it stood and no other row moves, so a view keeps its current row there.
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 2);
    EXPECT_EQ(removed[0][2].toInt(), 2);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(editor->Footer(), "Showing 3 of 3 secrets.");
    // The counts follow the delete although the list is not read again.
    EXPECT_EQ(editor->Subtitle(), QString::fromUtf8("West Europe \u00b7 3 secrets \u00b7 2 need attention"));
    ASSERT_EQ(counts.count(), 1);
    EXPECT_EQ(counts.last().at(0).toInt(), 3);
    EXPECT_EQ(editor->Status(), std::optional<QString>("Deleted db-password. It can be recovered until 2025-04-01."));
    EXPECT_TRUE(editor->CanUndoDelete());

    vault->purgeDate.reset();
    Await(editor->DeleteAsync(Row(*editor, "cert-thumb")));
    EXPECT_EQ(editor->Status(), std::optional<QString>("Deleted cert-thumb."));

    const auto questions = dialogs.questions.size();
    Await(editor->UndoDeleteAsync());
    EXPECT_EQ(dialogs.questions.size(), questions); // no question
    EXPECT_EQ(vault->calls[static_cast<std::size_t>(vault->Last("recover"))].names, (NameList{"cert-thumb"}));
    EXPECT_EQ(editor->Status(), std::optional<QString>("Recovered cert-thumb with all its versions."));
    EXPECT_FALSE(editor->CanUndoDelete());
    EXPECT_EQ(Names(editor->Secrets()), (NameList{"Api-Key", "cert-thumb", "disabled-one"}));
    EXPECT_EQ(counts.last().at(0).toInt(), 3); // 4, two deletes, one undo
    Await(editor->UndoDeleteAsync());          // nothing left to undo
    EXPECT_EQ(vault->Count("recover"), 1);
}

TEST_F(VaultEditorTest, DeleteAndUndoOutcomesOtherThanTheHappyOnes)
{
    Load(*editor);
    // Already gone: the row goes, no undo.
    vault->secrets.erase("Api-Key");
    Await(editor->DeleteAsync(Row(*editor, "Api-Key")));
    EXPECT_EQ(editor->Status(), std::optional<QString>("Api-Key was already gone."));
    EXPECT_FALSE(editor->CanUndoDelete());
    EXPECT_EQ(editor->AllRows().size(), 3u);

    vault->failedResult = "Forbidden";
    Await(editor->DeleteAsync(Row(*editor, "db-password")));
    EXPECT_EQ(editor->Error(), std::optional<QString>("Not deleted: Forbidden"));
    EXPECT_EQ(editor->AllRows().size(), 3u);
    vault->failedResult.reset();
    vault->failures["delete"] = "Timed out";
    Await(editor->DeleteAsync(Row(*editor, "db-password")));
    EXPECT_EQ(editor->Error(), std::optional<QString>("Not deleted: Timed out"));
    vault->failures.clear();

    // An undo whose secret is no longer deleted says so in the status and still reloads.
    Await(editor->DeleteAsync(Row(*editor, "db-password")));
    vault->deleted.clear();
    const int loads = vault->Count("list");
    Await(editor->UndoDeleteAsync());
    EXPECT_EQ(editor->Status(),
              std::optional<QString>("Could not recover db-password: it is no longer in the deleted secrets"));
    EXPECT_EQ(vault->Count("list"), loads + 1);

    Await(editor->DeleteAsync(Row(*editor, "cert-thumb")));
    vault->failures["recover"] = "Gone away";
    Await(editor->UndoDeleteAsync());
    EXPECT_EQ(editor->Error(), std::optional<QString>("Not recovered: Gone away"));
    EXPECT_FALSE(editor->CanUndoDelete());
}

TEST_F(VaultEditorTest, WindowCommandsGoThroughTheWindowOpener)
{
    Load(*editor);
    SecretRowViewModel *db = Row(*editor, "db-password");
    db->ShowHistoryCommand()->Execute();
    Await(db->CopyToVaultsCommand()->ExecuteAsync());
    Await(editor->AddSecretCommand()->ExecuteAsync());
    editor->ShowChangesCommand()->Execute();
    editor->ShowDeletedCommand()->Execute();
    EXPECT_EQ(windows.opened, (NameList{"history:db-password", "copy:db-password", "add", "changes", "deleted"}));
    EXPECT_EQ(windows.addNames, (NameList{"Api-Key", "cert-thumb", "db-password", "disabled-one"}));
    EXPECT_EQ(windows.copyVaults.size(), 2u);

    // A window's reload runs the editor's load without waiting.
    const int loads = vault->Count("list");
    windows.reload();
    ASSERT_TRUE(WaitUntil([&] { return vault->Count("list") == loads + 1 && !editor->IsLoading(); }));
}

} // namespace
