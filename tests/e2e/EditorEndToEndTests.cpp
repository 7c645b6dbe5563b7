#include "MainWindowFixture.h"

#include "support/TestEnvironment.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/MainViewModel.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QTest>

using namespace Tarnwick;
using namespace Tarnwick::Testing;
using KeyVault::Desktop::SecretRowViewModel;
using KeyVault::Desktop::VaultEditorViewModel;

namespace {

const QString Canary = QStringLiteral("canary-7f3a9c-never-logged");

class EditorEndToEndTest : public MainWindowTest
{
protected:
    void TearDown() override
    {
        // Let every request under way end before the application goes.
        QTest::qWait(1000);
        Core::DiagnosticLog::TurnOff();
        MainWindowTest::TearDown();
    }

    // The open confirmation's button, once the dialog shows.
    QQuickItem *ConfirmButton(const QString &name)
    {
        QQuickItem *found = nullptr;
        WaitUntil([&] {
            for (QWindow *window : QGuiApplication::topLevelWindows()) {
                auto *quick = qobject_cast<QQuickWindow *>(window);
                if (quick && quick != Window() && quick->isVisible()) {
                    QQuickItem *root = quick->contentItem();
                    while (root->parentItem())
                        root = root->parentItem();
                    found = Under(root, name);
                    if (found && found->isVisible())
                        return true;
                }
            }
            return false;
        });
        return found;
    }

    void Answer(const QString &button)
    {
        QQuickItem *item = ConfirmButton(button);
        ASSERT_NE(item, nullptr) << "no confirmation";
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre);
        Pump();
    }
};

TEST_F(EditorEndToEndTest, ShowDeleteAndUndoWithoutTheValueReachingTheLogs)
{
    Start();
    const QString logs = azure->DataFolder() + QStringLiteral("/logs");
    ASSERT_TRUE(Core::DiagnosticLog::TurnOn(logs).has_value());
    FakeKeyVault &vault = *azure->vaults[2]; // KV-Identity, one secret
    vault.AddSecret("canary-secret", Canary.toStdString());
    SignInThroughThePanel();
    Click(Find("vault:KV-Identity"));
    ASSERT_TRUE(WaitUntil([&] { return EditorRow("canary-secret") && !app->Main().Editor()->IsLoading(); }));
    Pump();
    EXPECT_EQ(TextOf("editorFooter"), "Showing 2 of 2 secrets.");

    // Show a value, then hide it.
    Click(InEditorRow("canary-secret", "eyeButton"));
    ASSERT_TRUE(WaitUntil([&] { return EditorRow("canary-secret")->IsShown(); }));
    Pump();
    EXPECT_EQ(InEditorRow("canary-secret", "rowValueText")->property("text").toString(), Canary);
    SaveScreenshots("vault-editor-e2e-shown");
    Click(InEditorRow("canary-secret", "eyeButton"));
    EXPECT_TRUE(EditorRow("canary-secret")->IsHidden());

    // Delete, Yes, then Undo.
    Click(InEditorRow("canary-secret", "moreButton"));
    Click(Find("moreDelete"));
    Answer("yesButton");
    ASSERT_TRUE(WaitUntil([&] { return app->Main().Editor()->CanUndoDelete(); }));
    EXPECT_EQ(EditorRow("canary-secret"), nullptr);
    EXPECT_TRUE(Shows("undoLink"));
    Click(Find("undoLink"));
    ASSERT_TRUE(WaitUntil([&] {
        return app->Main().Editor()->Status() ==
                   std::optional<QString>("Recovered canary-secret with all its versions.") &&
               EditorRow("canary-secret") != nullptr && !app->Main().Editor()->IsLoading();
    }));
    EXPECT_EQ(vault.PurgeAttempts(), 0);
    Pump();

    // The diagnostics log saw the requests, never a value.
    EXPECT_TRUE(QDir(logs).entryList(QDir::Files).size() > 0);
    ExpectNowhere(Canary);
}

TEST_F(EditorEndToEndTest, EditAndSaveThenReplaceThroughTheConfirmationWindow)
{
    Start();
    SignInThroughThePanel();
    FakeKeyVault &vault = *azure->vaults[2];
    vault.AddSecret("canary-secret", Canary.toStdString());
    Click(Find("vault:KV-Identity"));
    ASSERT_TRUE(WaitUntil([&] { return EditorRow("secret-1") && !app->Main().Editor()->IsLoading(); }));
    Pump();
    // Edit and save: Ctrl+Enter, Yes.
    Click(InEditorRow("secret-1", "editButton"));
    ASSERT_TRUE(WaitUntil([&] { return EditorRow("secret-1")->IsEditing(); }));
    ASSERT_TRUE(WaitUntil(
        [&] { return Window()->activeFocusItem() && Window()->activeFocusItem()->objectName() == "editBox"; }));
    Type("-edited");
    Key(Qt::Key_Return, Qt::ControlModifier);
    Answer("yesButton");
    ASSERT_TRUE(WaitUntil([&] { return app->Main().Editor()->Status().has_value(); }));
    EXPECT_TRUE(app->Main().Editor()->Status()->startsWith("Saved secret-1 as a new version."));
    EXPECT_TRUE(EditorRow("secret-1")->IsHidden());

    // Replace without reading from the flyout, Enter, Yes.
    Click(InEditorRow("canary-secret", "moreButton"));
    Click(Find("moreReplace"));
    ASSERT_TRUE(WaitUntil(
        [&] { return Window()->activeFocusItem() && Window()->activeFocusItem()->objectName() == "replaceBox"; }));
    Type("replaced");
    Key(Qt::Key_Return);
    Answer("yesButton");
    ASSERT_TRUE(WaitUntil([&] { return app->Main().Editor()->Status()->startsWith("Saved canary-secret"); }));

    // The written values as Key Vault has them.
    Click(InEditorRow("secret-1", "eyeButton"));
    ASSERT_TRUE(WaitUntil([&] { return EditorRow("secret-1")->IsShown(); }));
    EXPECT_EQ(EditorRow("secret-1")->Value(), std::optional<QString>("value-1-edited"));
}

} // namespace
