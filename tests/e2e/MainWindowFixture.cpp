#include "MainWindowFixture.h"

#include "support/ItemTree.h"
#include "support/TestEnvironment.h"
#include "support/ViewHost.h"

#include "Tarnwick.KeyVault.Desktop/Services/KeyVaultServices.h"
#include "Tarnwick.KeyVault.Desktop/ViewModels/MainViewModel.h"

#include "Tarnwick.Desktop/Settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QDir>
#include <QTest>

#include <algorithm>
#include <functional>

namespace Tarnwick::Testing {

void MainWindowTest::SetUp()
{
    static const bool prepared = [] {
        KeyVault::Desktop::App::PrepareToolkit();
        return true;
    }();
    Q_UNUSED(prepared);
    m_warnings.emplace();
}

void MainWindowTest::TearDown()
{
    app.reset();
    Pump();
    azure.reset();
    m_warnings.reset();
}

void MainWindowTest::Start(int extraVaults)
{
    azure = std::make_unique<FakeAzure>(FakeAzure::StandardVaults(), extraVaults);
    Launch();
}

void MainWindowTest::Restart()
{
    app.reset();
    Pump();
    Launch();
}

void MainWindowTest::Launch()
{
    QElapsedTimer clock;
    clock.start();
    app = std::make_unique<KeyVault::Desktop::App>(azure->Environment());
    app->Start();
    // The offscreen platform's one screen (800 by 600) is smaller than the desktops these tests
    // stand for, and the window would open fitted to it: give it its usual size.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        Window()->resize(1280, 780);
    bool painted = false;
    QObject::connect(Window(), &QQuickWindow::frameSwapped, Window(), [&] {
        if (!painted) {
            painted = true;
            paintedAfterMs = clock.elapsed();
        }
    });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
    ASSERT_TRUE(WaitUntil([&] { return painted; }));
    QObject::disconnect(Window(), &QQuickWindow::frameSwapped, Window(), nullptr);
    // The first refresh of the account has run once the posted work is done.
    Pump();
}

namespace {

// List delegates belong to their view's content only as visual children.
QObject *FindItem(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    if (QObject *found = item->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return found;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (QObject *found = FindItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

QObject *MainWindowTest::FindObject(const QString &name) const
{
    if (QObject *found = FindItem(Window()->contentItem(), name))
        return found;
    if (QObject *found = Window()->contentItem()->findChild<QObject *>(name))
        return found;
    return Window()->findChild<QObject *>(name);
}

bool MainWindowTest::Shows(const QString &name) const
{
    auto *item = qobject_cast<QQuickItem *>(FindObject(name));
    return item && item->isVisible();
}

QQuickItem *MainWindowTest::ShownIn(QQuickWindow *window, const QString &name)
{
    for (QQuickItem *item : AllIn(window, name)) {
        if (item->isVisible())
            return item;
    }
    return nullptr;
}

QString MainWindowTest::TextOf(const QString &name) const
{
    QObject *found = FindObject(name);
    return found ? found->property("text").toString() : QString();
}

Tarnwick::Vault::VaultInfo MainWindowTest::VaultNamed(const QString &name) const
{
    for (const auto *item : app->Main().Vaults()->Vaults()) {
        if (item->Name() == name)
            return item->Vault();
    }
    ADD_FAILURE() << "no vault " << name.toStdString();
    return {};
}

void MainWindowTest::Frame(QQuickWindow *window)
{
    if (!window)
        window = Window();
    EXPECT_TRUE(NextFrame(*window));
    Pump();
}

void MainWindowTest::Click(QQuickItem *item)
{
    ASSERT_NE(item, nullptr);
    QQuickWindow *window = item->window();
    ASSERT_NE(window, nullptr);
    // A window just resized lays its items out again a moment later, on a busy machine after more
    // than one frame: the item is clicked once it lies inside the window.
    const auto centre = [item] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); };
    ASSERT_TRUE(WaitForLayout(*window, [&] { return QRect(QPoint(), window->size()).contains(centre()); }))
        << item->objectName().toStdString() << " lies outside its window";
    Frame(window);
    ASSERT_TRUE(item->isVisible());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre());
    Pump();
}

void MainWindowTest::Key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(Window(), key, modifiers);
    Pump();
}

void MainWindowTest::Type(const QString &text)
{
    for (QChar c : text)
        QTest::keyClick(Window(), c.toLatin1());
    Pump();
}

void MainWindowTest::SignInThroughThePanel()
{
    Click(Find("signInButton"));
    auto &account = app->Main().Account();
    ASSERT_TRUE(WaitUntil([&] { return account.IsSignedIn(); }));
    auto *vaults = app->Main().Vaults();
    ASSERT_TRUE(WaitUntil([&] {
        return !vaults->IsLoading() && !vaults->Vaults().empty() &&
               vaults->Vaults().front()->Description().contains(QStringLiteral("secret"));
    }));
    Pump();
}

QStringList MainWindowTest::Lines() const
{
    QStringList lines;
    for (const auto *item : app->Main().Vaults()->Vaults()) {
        auto *line = qobject_cast<QQuickItem *>(FindObject(QStringLiteral("vault:") + item->Name()));
        if (line && line->isVisible())
            lines << item->Name() + QStringLiteral(" | ") + item->Description();
    }
    return lines;
}

QString MainWindowTest::UseRulesFile(const QByteArray &json)
{
    const QString path = QDir(azure->DataFolder()).filePath(QStringLiteral("tarnwick.json"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
    file.close();
    Desktop::DesktopSettings settings = app->Services().Settings().Current();
    settings.RulesFile = path;
    app->Services().Settings().Save(settings);
    WaitSettled();
    return path;
}

QString MainWindowTest::ScreenshotFolder()
{
    // The program lives in <build>/tests/e2e.
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../../screenshots"));
}

void MainWindowTest::SaveScreenshots(const QString &name, const std::function<void()> &prepare, QQuickWindow *window)
{
    QDir().mkpath(ScreenshotFolder());
    auto &settings = app->Settings();
    const auto original = settings.Current();
    for (auto theme : {Desktop::ThemeChoice::Light, Desktop::ThemeChoice::Dark}) {
        auto themed = settings.Current();
        themed.Theme = theme;
        const auto queries = azure->resourceManager.RequestCount();
        settings.Save(themed);
        if (app->Main().Account().IsSignedIn()) {
            EXPECT_TRUE(WaitUntil([&] { return azure->resourceManager.RequestCount() > queries; }));
        }
        WaitSettled();
        if (prepare)
            prepare();
        const QImage picture = (window ? window : Window())->grabWindow();
        ASSERT_FALSE(picture.isNull());
        const QString file =
            name + (theme == Desktop::ThemeChoice::Dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        EXPECT_TRUE(picture.save(QDir(ScreenshotFolder()).absoluteFilePath(file))) << file.toStdString();
    }
    const auto queries = azure->resourceManager.RequestCount();
    settings.Save(original);
    if (app->Main().Account().IsSignedIn()) {
        EXPECT_TRUE(WaitUntil([&] { return azure->resourceManager.RequestCount() > queries; }));
    }
    WaitSettled();
}

void MainWindowTest::WaitSettled()
{
    // A saved setting reads the account again and reloads the list with its counts.
    auto &main = app->Main();
    EXPECT_TRUE(WaitUntil([&] {
        auto *vaults = main.Vaults();
        if (vaults->IsLoading())
            return false;
        if (!main.Account().IsSignedIn())
            return true;
        // Every shown vault has its count, but the one whose listing is refused.
        const auto &shown = vaults->Vaults();
        return std::all_of(shown.begin(), shown.end(), [](const auto *item) {
            return item->Name() == QLatin1String("kv-legacy") || item->Description().contains(QStringLiteral("secret"));
        });
    }));
    Pump(20);
}

QQuickWindow *MainWindowTest::Showing(const QString &title, const QWindow *besides)
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window != besides && window->isVisible() && window->title() == title)
            return qobject_cast<QQuickWindow *>(window);
    }
    return nullptr;
}

QList<QQuickItem *> MainWindowTest::AllIn(QQuickWindow *window, const QString &name)
{
    return window ? AllNamed(window->contentItem(), name) : QList<QQuickItem *>();
}

QQuickItem *MainWindowTest::In(QQuickWindow *window, const QString &name)
{
    const QList<QQuickItem *> found = AllIn(window, name);
    EXPECT_FALSE(found.isEmpty()) << "no " << name.toStdString();
    return found.isEmpty() ? nullptr : found.front();
}

QQuickItem *MainWindowTest::Under(QQuickItem *item, const QString &name)
{
    return FirstNamed(item, name);
}

KeyVault::Desktop::SecretRowViewModel *MainWindowTest::EditorRow(const QString &secret) const
{
    KeyVault::Desktop::VaultEditorViewModel *editor = app->Main().Editor();
    if (!editor)
        return nullptr;
    for (KeyVault::Desktop::SecretRowViewModel *row : editor->AllRows()) {
        if (row->Name() == secret)
            return row;
    }
    return nullptr;
}

QQuickItem *MainWindowTest::InEditorRow(const QString &secret, const QString &name) const
{
    QQuickItem *found = Under(ShownIn(Window(), QStringLiteral("row:") + secret), name);
    EXPECT_NE(found, nullptr) << "no " << name.toStdString() << " in " << secret.toStdString();
    return found;
}

void MainWindowTest::Confirm(bool yes)
{
    QQuickWindow *question = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (question = Showing(QStringLiteral("Tarnwick"))) != nullptr; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(question));
    Click(In(question, yes ? QStringLiteral("yesButton") : QStringLiteral("noButton")));
    ASSERT_TRUE(WaitUntil([&] { return Showing(QStringLiteral("Tarnwick")) == nullptr; }));
}

void MainWindowTest::ExpectNowhere(const QString &text)
{
    int files = 0;
    QDirIterator it(azure->DataFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        ++files;
        EXPECT_FALSE(content.contains(text.toUtf8())) << file.fileName().toStdString();
    }
    EXPECT_GT(files, 0);
}

} // namespace Tarnwick::Testing
