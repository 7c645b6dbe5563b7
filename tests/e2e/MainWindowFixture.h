#pragma once

#include "FakeAzure.h"

#include "support/WarningsFail.h"

#include "Tarnwick.KeyVault.Desktop/App/App.h"

#include "Tarnwick.Vault/VaultRecords.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Tarnwick::KeyVault::Desktop {
class SecretRowViewModel;
}

namespace Tarnwick::Testing {

// The real application over the fake Azure, its main window offscreen in the Fusion style. Any
// warning that Qt or QML writes fails the test; pictures go to <build>/screenshots.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the world (with more vaults when asked) and starts the application over it.
    void Start(int extraVaults = 0);
    // Starts another application over the same world and data folder (a second run).
    void Restart();

    QQuickWindow *Window() const { return app->MainWindow(); }
    QObject *FindObject(const QString &name) const;
    template<typename T = QQuickItem>
    T *Find(const QString &name) const
    {
        auto *typed = qobject_cast<T *>(FindObject(name));
        EXPECT_NE(typed, nullptr) << "no " << name.toStdString();
        return typed;
    }
    bool Shows(const QString &name) const;
    QString TextOf(const QString &name) const;
    // The listed vault of that name, as the vault list holds it.
    Tarnwick::Vault::VaultInfo VaultNamed(const QString &name) const;

    // Lets the window lay out and draw what changed, so that list delegates sit where they show
    // and take the pointer (a list places new delegates only when it lays out for a frame).
    void Frame(QQuickWindow *window = nullptr);
    // Clicks the item's centre once its window has drawn what changed.
    void Click(QQuickItem *item);
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Type(const QString &text);

    // Presses "Sign in with browser" and waits for the vault list with its counts.
    void SignInThroughThePanel();
    // The vault lines as the list shows them, "name | description".
    QStringList Lines() const;

    // <name>-light.png and <name>-dark.png of the main window (or of `window`), themed through the
    // settings; `prepare` runs before each picture, once the reload set off by the theme has ended.
    void SaveScreenshots(const QString &name, const std::function<void()> &prepare = {},
                         QQuickWindow *window = nullptr);
    // Waits until a reload set off by a saved setting has ended.
    void WaitSettled();
    // Writes the rules file into the data folder and names it in the settings; answers its path.
    QString UseRulesFile(const QByteArray &json);
    static QString ScreenshotFolder();

    void AllowWarning(const QString &part) { m_warnings->Allow(part); }

    // The visible top-level window with that title, or null.
    static QQuickWindow *Showing(const QString &title, const QWindow *besides = nullptr);
    // Every item of that name under the window's content, in tree order (list delegates too).
    static QList<QQuickItem *> AllIn(QQuickWindow *window, const QString &name);
    static QQuickItem *In(QQuickWindow *window, const QString &name);
    // The first item of that name that is on show: tabs that are not selected hold items of the
    // same names (the Compare and Rules check tick lists, say).
    static QQuickItem *ShownIn(QQuickWindow *window, const QString &name);
    // The first item of that name in the item's subtree, the item itself included; or null.
    static QQuickItem *Under(QQuickItem *item, const QString &name);
    // The open editor's row of that secret, or null; an item of that name in its line.
    KeyVault::Desktop::SecretRowViewModel *EditorRow(const QString &secret) const;
    QQuickItem *InEditorRow(const QString &secret, const QString &name) const;
    // Answers the confirmation that is showing.
    void Confirm(bool yes);
    // Every file under the data folder holds no trace of the text.
    void ExpectNowhere(const QString &text);

    std::unique_ptr<FakeAzure> azure;
    std::unique_ptr<KeyVault::Desktop::App> app;
    // From the start of the composition to the first frame of the main window.
    qint64 paintedAfterMs = -1;

private:
    void Launch();

    std::optional<WarningsFail> m_warnings;
};

} // namespace Tarnwick::Testing
