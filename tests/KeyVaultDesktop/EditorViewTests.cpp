#include "EditorFixture.h"

#include "KeyVaultViewTest.h"

#include "support/ItemTree.h"
#include "support/RowWalk.h"
#include "support/ViewHost.h"

#include <QDir>
#include <QQuickTextDocument>
#include <QTest>

using namespace Tarnwick;
using namespace Tarnwick::Testing;
using KeyVault::Desktop::SecretRowViewModel;
using KeyVault::Desktop::VaultEditorViewModel;

namespace {

Vault::VaultInfo EditorVault()
{
    Vault::VaultInfo info;
    info.Name = QStringLiteral("kv-orders");
    info.VaultUri = QUrl(QStringLiteral("https://kv-orders.vault.test/"));
    info.Location = QStringLiteral("westeurope");
    info.ResourceGroup = QStringLiteral("rg-orders");
    info.SubscriptionName = QStringLiteral("Production");
    return info;
}

// The editor view in a themed window over a real editor, a fake vault and scripted dialogs.
class EditorViewTest : public KeyVaultViewTest
{
protected:
    void SetUp() override
    {
        KeyVaultViewTest::SetUp();
        settings =
            std::make_unique<Desktop::SettingsStore>(QDir(DataFolder()).filePath(QStringLiteral("desktop.json")));
        account = std::make_unique<Desktop::AccountViewModel>(signIn, *settings, photos);
        auto shared = vault;
        services = std::make_unique<KeyVault::Desktop::KeyVaultServices>(
            [shared](std::shared_ptr<Core::TokenCredential>) -> std::shared_ptr<Vault::IVaultService> {
                return shared;
            },
            [](std::shared_ptr<Core::TokenCredential>) { return std::shared_ptr<Core::WebAppService>(); }, *account,
            *settings, dialogs,
            [this](const QString &text) {
                clipboard.push_back(text);
                return false;
            },
            windows);
        signIn.account = Core::SignInAccount{QStringLiteral("ada@contoso.example"), QStringLiteral("tenant-a")};
        Await(account->RefreshAsync());

        vault->Add("api-key", "key-1", Vault::SecretAttention::Stale);
        vault->Add("cert-thumb", "A1B2C3", Vault::SecretAttention::ExpiresSoon);
        vault->Add("db-password", "line one");
        vault->Add("disabled-one", "", Vault::SecretAttention::None, Vault::ValueState::Disabled);
        vault->Add("storage-connection", "DefaultEndpointsProtocol=https;AccountName=orders");
        editor = std::make_unique<VaultEditorViewModel>(EditorVault(), *services,
                                                        [] { return std::vector<Vault::VaultInfo>{}; });
        Await(editor->LoadAsync());
    }

    void TearDown() override
    {
        KeyVaultViewTest::TearDown();
        editor.reset();
    }

    QQuickWindow *ShowEditor(QSize size = QSize(1100, 620))
    {
        // The editor's share of the main window, inside its margins.
        QQuickItem *view = ShowView(QStringLiteral("Views/VaultEditorView.qml"), editor.get(), size - QSize(24, 24));
        if (!view)
            return nullptr;
        QQuickWindow *window = view->window();
        Pump();
        // The list makes its rows in the frames after it has its size (all of these rows fit).
        EXPECT_TRUE(WaitUntil([&] {
            const auto &rows = editor->Secrets();
            return std::all_of(rows.begin(), rows.end(), [&](SecretRowViewModel *row) {
                return FirstNamed(window->contentItem(), QStringLiteral("row:") + row->Name()) != nullptr;
            });
        }));
        return window;
    }

    QQuickItem *InRow(QQuickWindow *window, const QString &row, const QString &name)
    {
        auto *line = FirstNamed(window->contentItem(), QStringLiteral("row:") + row);
        EXPECT_NE(line, nullptr) << "no row " << row.toStdString();
        if (!line)
            return nullptr;
        auto *found = FirstNamed(line, name);
        EXPECT_NE(found, nullptr) << "no " << name.toStdString() << " in " << row.toStdString();
        return found;
    }

    void DoubleClick(QQuickItem *item, QPointF at = {-1, -1})
    {
        ASSERT_NE(item, nullptr);
        const QPointF local = at.x() < 0 ? QPointF(item->width() / 2, item->height() / 2) : at;
        QTest::mouseDClick(item->window(), Qt::LeftButton, Qt::NoModifier, item->mapToScene(local).toPoint());
        Pump();
    }

    void KeyWith(QQuickWindow *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window, key, modifiers);
        Pump();
    }

    static QQuickItem *Focused(QQuickWindow *window) { return window->activeFocusItem(); }

    StubSignIn signIn;
    NoPhotos photos;
    ScriptedDialogs dialogs;
    RecordingWindows windows;
    std::shared_ptr<FakeVaultService> vault = std::make_shared<FakeVaultService>();
    std::unique_ptr<Desktop::SettingsStore> settings;
    std::unique_ptr<Desktop::AccountViewModel> account;
    std::unique_ptr<KeyVault::Desktop::KeyVaultServices> services;
    std::unique_ptr<VaultEditorViewModel> editor;
    QStringList clipboard;
};

SecretRowViewModel *RowOf(VaultEditorViewModel &editor, const QString &name)
{
    for (SecretRowViewModel *row : editor.AllRows()) {
        if (row->Name() == name)
            return row;
    }
    return nullptr;
}

TEST_F(EditorViewTest, EditFocusesTheMultiLineBoxWhereReturnIsANewLineCtrlEnterSavesAndEscapeCancels)
{
    QQuickWindow *window = ShowEditor();
    ASSERT_NE(window, nullptr);
    SecretRowViewModel *db = RowOf(*editor, "db-password");
    Click(InRow(window, "db-password", "editButton"));
    ASSERT_TRUE(WaitUntil([&] { return db->IsEditing(); }));
    Pump();
    auto *box = InRow(window, "db-password", "editBox");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return box->hasActiveFocus(); }));
    EXPECT_EQ(box->property("cursorPosition").toInt(), QString("line one").size());

    KeyWith(window, Qt::Key_Return);
    Type(window, "line two");
    EXPECT_EQ(db->EditText(), "line one\nline two");
    EXPECT_EQ(vault->Count("set"), 0);

    KeyWith(window, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return vault->Count("set") == 1 && db->IsHidden(); }));
    EXPECT_EQ(vault->calls.back().value, std::optional<QString>("line one\nline two"));
    Pump();
    EXPECT_EQ(FirstNamed(window->contentItem(), "editBox"), nullptr) << "the box goes with the value";

    // Escape closes an open editor without saving.
    Click(InRow(window, "db-password", "editButton"));
    ASSERT_TRUE(WaitUntil([&] { return db->IsEditing(); }));
    ASSERT_TRUE(WaitUntil([&] { return Focused(window) && Focused(window)->objectName() == "editBox"; }));
    KeyWith(window, Qt::Key_Escape);
    EXPECT_TRUE(db->IsHidden());
    EXPECT_EQ(vault->Count("set"), 1);
}

// A value has no use for a tab: Tab leaves the box for Save and Shift+Tab comes back, and
// neither types into the value.
TEST_F(EditorViewTest, TabAndShiftTabLeaveTheMultiLineBoxWithoutTypingATab)
{
    QQuickWindow *window = ShowEditor();
    ASSERT_NE(window, nullptr);
    SecretRowViewModel *db = RowOf(*editor, "db-password");
    Click(InRow(window, "db-password", "editButton"));
    ASSERT_TRUE(WaitUntil([&] { return db->IsEditing(); }));
    auto *box = InRow(window, "db-password", "editBox");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return box->hasActiveFocus(); }));

    const std::vector<std::pair<Qt::Key, QString>> steps{
        {Qt::Key_Tab, QStringLiteral("saveButton")},
        {Qt::Key_Backtab, QStringLiteral("editBox")},
        {Qt::Key_Backtab, QString()},
    };
    for (const auto &[key, focused] : steps) {
        KeyWith(window, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_NE(Focused(window), nullptr);
        if (focused.isEmpty())
            EXPECT_NE(Focused(window), box) << "Shift+Tab stays in the box";
        else
            EXPECT_EQ(Focused(window)->objectName(), focused);
        EXPECT_EQ(db->EditText(), "line one");
    }
}

TEST_F(EditorViewTest, ReplaceFromTheFlyoutFocusesTheEmptyMaskedBoxWhereEnterSaves)
{
    QQuickWindow *window = ShowEditor();
    ASSERT_NE(window, nullptr);
    SecretRowViewModel *api = RowOf(*editor, "api-key");
    Click(InRow(window, "api-key", "moreButton"));
    auto *replace = Find(window, "moreReplace");
    ASSERT_NE(replace, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return replace->isVisible(); }));
    Click(replace);
    ASSERT_TRUE(api->IsReplacing());
    auto *box = InRow(window, "api-key", "replaceBox");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return box->hasActiveFocus(); }));
    EXPECT_EQ(box->property("text").toString(), "");
    EXPECT_EQ(box->property("echoMode").toInt(), 2); // TextInput.Password

    Type(window, "new-key");
    KeyWith(window, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return vault->Count("set") == 1 && api->IsHidden(); }));
    EXPECT_EQ(vault->secrets["api-key"].value, "new-key");

    // Escape in the masked box cancels.
    editor->Replace(api);
    ASSERT_TRUE(WaitUntil([&] { return Focused(window) && Focused(window)->objectName() == "replaceBox"; }));
    Type(window, "typed");
    KeyWith(window, Qt::Key_Escape);
    EXPECT_TRUE(api->IsHidden());
    EXPECT_EQ(api->EditText(), "");
}

TEST_F(EditorViewTest, DoubleClickEditsOnlyFromTheRowItself)
{
    QQuickWindow *window = ShowEditor();
    ASSERT_NE(window, nullptr);
    SecretRowViewModel *db = RowOf(*editor, "db-password");
    SecretRowViewModel *api = RowOf(*editor, "api-key");

    // The eye and Copy buttons, and a shown value, do not start an edit.
    DoubleClick(InRow(window, "db-password", "copyButton"));
    DoubleClick(InRow(window, "db-password", "eyeButton"));
    ASSERT_TRUE(WaitUntil([&] { return db->IsHidden(); }));
    EXPECT_EQ(vault->Count("values"), 1); // Show, then Hide; no edit
    EXPECT_FALSE(db->IsEditing());
    Await(editor->ToggleValueAsync(api));
    Pump();
    const int reads = vault->Count("values");
    DoubleClick(InRow(window, "api-key", "rowValueText"));
    EXPECT_TRUE(api->IsShown());
    EXPECT_EQ(vault->Count("values"), reads);

    // A reading row ignores it.
    vault->hold = true;
    auto reading = editor->ToggleValueAsync(db);
    Pump();
    DoubleClick(InRow(window, "db-password", "rowName"));
    EXPECT_EQ(vault->Count("values"), reads + 1);
    vault->Release(static_cast<std::size_t>(vault->Last("values")));
    vault->hold = false;
    Await(std::move(reading));

    // The name, and empty space in the row, do.
    Await(editor->ToggleValueAsync(db)); // hide again
    DoubleClick(InRow(window, "db-password", "rowName"));
    ASSERT_TRUE(WaitUntil([&] { return db->IsEditing(); }));
    auto *updated = InRow(window, "cert-thumb", "rowUpdated");
    DoubleClick(updated, QPointF(updated->width() / 2, updated->height() + 3));
    ASSERT_TRUE(WaitUntil([&] { return RowOf(*editor, "cert-thumb")->IsEditing(); }));
}

// Thirty secrets, more than the editor shows: the keyboard reaches every row through the list and
// the current row's buttons with Tab; a click on a row's button makes that row the current one;
// and an open editor keeps the arrows, which move its caret.
TEST_F(EditorViewTest, TheKeyboardReachesEverySecretAndAnOpenEditorKeepsItsArrows)
{
    for (int i = 1; i <= 25; ++i)
        vault->Add(QStringLiteral("zz-%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("line one\nline two"));
    Await(editor->LoadAsync());
    ASSERT_EQ(editor->Secrets().size(), 30u);
    QQuickItem *view = ShowView(QStringLiteral("Views/VaultEditorView.qml"), editor.get(), QSize(1076, 480));
    ASSERT_NE(view, nullptr);
    QQuickWindow *window = view->window();
    auto *list = Find(window, "Rows");
    ASSERT_NE(list, nullptr);
    list->forceActiveFocus(Qt::TabFocusReason);
    WalkEveryRow(window, list, 30);
    // The status line takes room from the list: the current row stays whole in view.
    const double height = list->height();
    editor->CopyName(RowOf(*editor, "zz-25"));
    EXPECT_TRUE(WaitUntil([&] {
        return list->height() < height && CurrentRowBox(list).bottom() <= list->height() + 0.5;
    })) << CurrentRowBox(list).bottom()
        << " " << list->height();
    TabThroughTheCurrentRow(window, list, {"eyeButton", "copyButton", "editButton", "moreButton"});

    // Up from a row's button moves on and gives the list the keyboard; Tab then reaches the new
    // current row's buttons, and Edit there opens its editor with the keyboard in the box.
    KeyWith(window, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(Focused(window)->objectName(), "moreButton");
    KeyWith(window, Qt::Key_Up);
    EXPECT_EQ(list->property("currentIndex").toInt(), 28);
    EXPECT_TRUE(ListHoldsTheKeyboard(window, list));
    for (int i = 0; i < 3; ++i)
        KeyWith(window, Qt::Key_Tab);
    ASSERT_EQ(Focused(window)->objectName(), "editButton");
    auto *row = list->property("currentItem").value<QQuickItem *>();
    EXPECT_TRUE(Inside(Focused(window), row));
    KeyWith(window, Qt::Key_Space);
    SecretRowViewModel *edited = RowOf(*editor, "zz-24");
    ASSERT_TRUE(WaitUntil(
        [&] { return edited->IsEditing() && Focused(window) && Focused(window)->objectName() == "editBox"; }));
    auto *box = Focused(window);
    EXPECT_TRUE(Inside(box, row));
    const int end = box->property("cursorPosition").toInt();
    KeyWith(window, Qt::Key_Up);
    KeyWith(window, Qt::Key_Up);
    EXPECT_LT(box->property("cursorPosition").toInt(), QString("line one").size() + 1);
    KeyWith(window, Qt::Key_Down);
    KeyWith(window, Qt::Key_Down);
    EXPECT_GT(box->property("cursorPosition").toInt(), QString("line one").size());
    EXPECT_EQ(list->property("currentIndex").toInt(), 28);
    EXPECT_EQ(Focused(window), box);
    EXPECT_TRUE(edited->IsEditing());
    EXPECT_LE(box->property("cursorPosition").toInt(), end);
    KeyWith(window, Qt::Key_Escape);
    EXPECT_TRUE(edited->IsHidden());
    // The masked box keeps the keyboard too.
    editor->Replace(edited);
    ASSERT_TRUE(WaitUntil([&] { return Focused(window) && Focused(window)->objectName() == "replaceBox"; }));
    box = Focused(window);
    KeyWith(window, Qt::Key_Down);
    KeyWith(window, Qt::Key_Up);
    EXPECT_EQ(Focused(window), box);
    EXPECT_EQ(list->property("currentIndex").toInt(), 28);
    KeyWith(window, Qt::Key_Escape);
    EXPECT_TRUE(edited->IsHidden());

    // A click on another row's button makes that row the current one, and the arrows go on from it.
    Click(InRow(window, "zz-22", "copyButton"));
    ASSERT_TRUE(WaitUntil([&] { return list->property("currentIndex").toInt() == 26; }));
    EXPECT_EQ(Focused(window), InRow(window, "zz-22", "copyButton"));
    KeyWith(window, Qt::Key_Down);
    EXPECT_EQ(list->property("currentIndex").toInt(), 27);
    EXPECT_TRUE(ListHoldsTheKeyboard(window, list));
}

// Hidden, reading, shown, unavailable, editing and replacing rows put their value, date and
// buttons under the headings, at the widths the editor has in a 1024, 1280 and 1600 wide main
// window and at the window's smallest; nothing ends past the window's edge.
TEST_F(EditorViewTest, EveryRowStateSharesTheHeadingsColumnsOnDesktop)
{
    for (const int windowWidth : {1024, 1280, 1600, 720}) {
        SCOPED_TRACE(windowWidth);
        // The vault column (300) and the margins around the editor (32) take the rest.
        QQuickWindow *window = ShowEditor(QSize(windowWidth - 332, 700));
        ASSERT_NE(window, nullptr);
        Await(editor->ToggleValueAsync(RowOf(*editor, "storage-connection")));
        Await(editor->ToggleValueAsync(RowOf(*editor, "disabled-one")));
        Await(editor->EditAsync(RowOf(*editor, "db-password")));
        editor->Replace(RowOf(*editor, "cert-thumb"));
        vault->hold = true;
        auto reading = editor->EditAsync(RowOf(*editor, "api-key"));

        auto left = [](QQuickItem *item) { return item->mapToScene(QPointF(0, 0)).x(); };
        auto right = [](QQuickItem *item) { return item->mapToScene(QPointF(item->width(), 0)).x(); };
        auto *valueHeading = Find(window, "valueHeading");
        auto *updatedHeading = Find(window, "updatedHeading");
        const bool dates = windowWidth >= 1024;
        const QStringList rowNames{"api-key", "storage-connection", "disabled-one", "db-password", "cert-thumb"};
        // The rows take their new states' layouts in their own time.
        EXPECT_TRUE(WaitForLayout(*window, [&] {
            return std::all_of(rowNames.begin(), rowNames.end(), [&](const QString &name) {
                QQuickItem *value = InRow(window, name, "rowValueCell");
                QQuickItem *strip = InRow(window, name, "rowStrip");
                QQuickItem *column = windowWidth > 720 ? valueHeading : InRow(window, name, "rowNameCell");
                return value && strip && column && qAbs(left(value) - left(column)) < 0.01 &&
                       right(strip) <= window->width() &&
                       qAbs(left(strip) - left(InRow(window, rowNames.front(), "rowStrip"))) < 0.01;
            });
        }));
        EXPECT_EQ(updatedHeading->isVisible(), dates);
        if (dates) {
            EXPECT_LE(right(valueHeading), left(updatedHeading) - 12); // no overprint
        }
        std::optional<double> stripAt;
        for (const QString &name : rowNames) {
            SCOPED_TRACE(name.toStdString());
            auto *strip = InRow(window, name, "rowStrip");
            auto *value = InRow(window, name, "rowValueCell");
            auto *updated = InRow(window, name, "rowUpdated");
            ASSERT_TRUE(strip && value && updated);
            if (windowWidth > 720) {
                EXPECT_DOUBLE_EQ(left(value), left(valueHeading));
            } else {
                // Too narrow for the value's column: what holds a value goes under the name,
                // across the row up to the folded strip, which is "..." alone.
                EXPECT_DOUBLE_EQ(left(value), left(InRow(window, name, "rowNameCell")));
                EXPECT_LE(right(value), left(strip) - 12);
                EXPECT_GE(value->width(), 250);
                EXPECT_FALSE(InRow(window, name, "eyeButton")->isVisible());
            }
            EXPECT_LE(right(strip), window->width());
            if (!stripAt)
                stripAt = left(strip);
            EXPECT_DOUBLE_EQ(left(strip), *stripAt);
            EXPECT_EQ(updated->isVisible(), dates);
            if (dates) {
                EXPECT_DOUBLE_EQ(left(updated), left(updatedHeading));
                EXPECT_LE(right(value), left(updated) - 12);
                // An open editor box stays in the value's column, off the date.
                if (RowOf(*editor, name)->IsEditorOpen()) {
                    EXPECT_LE(right(InRow(window, name, "rowEditorBox")), left(updated) - 12);
                }
            }
        }
        for (const char *tool : {"SecretFilter", "needsAttentionSwitch", "showValuesSwitch", "addSecretButton"})
            EXPECT_LE(right(Find(window, tool)), window->width()) << tool;

        // The editor's main buttons wear the accent.
        EXPECT_TRUE(QString(Find(window, "addSecretButton")->metaObject()->className()).startsWith("AccentButton"));
        EXPECT_TRUE(
            QString(InRow(window, "db-password", "saveButton")->metaObject()->className()).startsWith("AccentButton"));

        if (windowWidth == 1280)
            SaveScreenshots(window, "vault-editor-columns");
        vault->Release(static_cast<std::size_t>(vault->Last("values")));
        vault->hold = false;
        Await(std::move(reading));
        editor->HideAllValues();
        Pump();
    }
}

// A long value in the multi-line box scrolls within the box's greatest height, with the caret
// in view at its end.
TEST_F(EditorViewTest, ALongValueScrollsInItsBoxOnDesktop)
{
    QString pem = "-----BEGIN CERTIFICATE-----\n";
    for (int line = 0; line < 40; ++line)
        pem += QString("MIIB%1").arg(line).leftJustified(64, 'A') + '\n';
    pem += "-----END CERTIFICATE-----";
    vault->Add("pem", pem);
    Await(editor->LoadAsync());
    QQuickWindow *window = ShowEditor();
    ASSERT_NE(window, nullptr);
    Await(editor->EditAsync(RowOf(*editor, "pem")));
    auto *box = InRow(window, "pem", "editBox");
    ASSERT_NE(box, nullptr);
    QQuickItem *frame = InRow(window, "pem", "rowEditorBox");
    ASSERT_NE(frame, nullptr);
    // The caret at the end is inside the box as it is shown, once the box has scrolled to it.
    const auto caretInFrame = [&] {
        return frame->mapFromItem(box, box->property("cursorRectangle").toRectF().bottomLeft());
    };
    EXPECT_TRUE(WaitForLayout(*window, [&] {
        return Focused(window) == box && frame->height() <= 160 && caretInFrame().y() >= 0 &&
               caretInFrame().y() <= frame->height();
    }));
    EXPECT_EQ(Focused(window), box);
    EXPECT_LE(frame->height(), 160);
    EXPECT_GE(caretInFrame().y(), 0);
    EXPECT_LE(caretInFrame().y(), frame->height());
    EXPECT_EQ(box->property("cursorPosition").toInt(), pem.size());
}

TEST_F(EditorViewTest, BusyNoteStatusLinksAndPictures)
{
    QQuickWindow *window = ShowEditor();
    ASSERT_NE(window, nullptr);
    auto *rows = Find(window, "Rows");
    EXPECT_TRUE(rows->isVisible());
    EXPECT_FALSE(Find(window, "editorStatusLine")->isVisible());

    vault->hold = true;
    auto load = editor->LoadAsync();
    Pump();
    EXPECT_FALSE(rows->isVisible());
    EXPECT_TRUE(Find(window, "editorBusy")->isVisible());
    vault->failures["list"] = "The vault cannot be reached.";
    vault->Release(static_cast<std::size_t>(vault->Last("list")));
    Await(std::move(load));
    vault->failures.clear();
    vault->hold = false;
    Pump();
    EXPECT_TRUE(rows->isVisible()); // back also after a failure
    EXPECT_TRUE(Find(window, "editorError")->isVisible());

    Await(editor->CopyValueAsync(RowOf(*editor, "db-password")));
    Pump();
    EXPECT_TRUE(Find(window, "clearClipboardLink")->isVisible());
    EXPECT_FALSE(Find(window, "undoLink")->isVisible());
    Await(editor->DeleteAsync(RowOf(*editor, "disabled-one")));
    Pump();
    EXPECT_TRUE(Find(window, "undoLink")->isVisible());
    EXPECT_EQ(Find(window, "editorStatus")->property("text").toString(), "Deleted disabled-one.");

    // A picture with each kind of row: shown, reading for an edit, open editor, masked
    // replacement, unavailable.
    Await(editor->ToggleValueAsync(RowOf(*editor, "storage-connection")));
    Await(editor->EditAsync(RowOf(*editor, "db-password")));
    editor->Replace(RowOf(*editor, "cert-thumb"));
    RowOf(*editor, "cert-thumb")->SetEditText("typed");
    vault->Add("disabled-two", "", Vault::SecretAttention::Expired, Vault::ValueState::Disabled);
    Await(editor->ToggleValueAsync(RowOf(*editor, "api-key")));
    vault->hold = true;
    auto edit = editor->EditAsync(RowOf(*editor, "api-key"));
    Pump(10);
    const QImage light = SaveScreenshots(window, "vault-editor");
    EXPECT_FALSE(light.isNull());
    vault->Release(static_cast<std::size_t>(vault->Last("values")));
    vault->hold = false;
    Await(std::move(edit));
}

} // namespace
