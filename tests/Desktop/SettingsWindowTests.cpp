#include "ViewTestFixture.h"

#include "support/TestEnvironment.h"

#include "Tarnwick.Desktop/Settings/SettingsStore.h"
#include "Tarnwick.Desktop/ViewModels/SettingsViewModel.h"
#include "Tarnwick.Desktop/Views/WindowPresenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QQuickItem>
#include <QScreen>

#include <cmath>
#include <functional>
#include <QSignalSpy>
#include <QTest>

using namespace Tarnwick::Desktop;
using Tarnwick::Testing::Await;
using Tarnwick::Testing::DataFolder;
using Tarnwick::Testing::Pump;
using Tarnwick::Testing::ViewTest;
using Tarnwick::Testing::WaitUntil;

namespace {

QString SettingsPath()
{
    return QDir(DataFolder()).filePath(QStringLiteral("desktop.json"));
}

QString MakeRulesFile()
{
    QDir().mkpath(DataFolder());
    const QString path = QDir(DataFolder()).filePath(QStringLiteral("tarnwick.json"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    return path;
}

TEST(SettingsViewModelTest, CopiesTheStoredSettings)
{
    SettingsStore store(SettingsPath());
    store.SetCurrent({QStringLiteral("tenant-1"), std::nullopt, true, ThemeChoice::Dark, true});
    SettingsViewModel viewModel(store, true);
    EXPECT_EQ(viewModel.TenantId(), QStringLiteral("tenant-1"));
    EXPECT_EQ(viewModel.RulesFile(), QString());
    EXPECT_TRUE(viewModel.UseAzureCli());
    EXPECT_EQ(viewModel.ThemeIndex(), 1);
    EXPECT_TRUE(viewModel.Diagnostics());
    EXPECT_EQ(SettingsViewModel::ThemeNames(), QStringList({"Light", "Dark", "System"}));
    EXPECT_EQ(viewModel.LogsFolder(), QDir(DataFolder()).filePath(QStringLiteral("logs")));
}

TEST(SettingsViewModelTest, SavesWhatWasEdited)
{
    const QString rules = MakeRulesFile();
    struct Case
    {
        const char *name;
        QString tenant;
        QString rules;
        int themeIndex;
        DesktopSettings stored;
    };
    const std::vector<Case> cases{
        {"blanks become none",
         QStringLiteral("   "),
         QStringLiteral(""),
         0,
         {std::nullopt, std::nullopt, false, ThemeChoice::Light, false}},
        {"trimmed texts",
         QStringLiteral(" t-2 "),
         QStringLiteral("  ") + rules + QStringLiteral(" "),
         1,
         {QStringLiteral("t-2"), rules, false, ThemeChoice::Dark, false}},
        {"System", QString(), QString(), 2, {std::nullopt, std::nullopt, false, ThemeChoice::System, false}},
        {"no theme chosen", QString(), QString(), -1, {std::nullopt, std::nullopt, false, ThemeChoice::System, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsStore store(SettingsPath());
        SettingsViewModel viewModel(store, true);
        QSignalSpy saved(&viewModel, &SettingsViewModel::saved);
        QSignalSpy changed(&store, &SettingsStore::changed);
        viewModel.SetTenantId(c.tenant);
        viewModel.SetRulesFile(c.rules);
        viewModel.SetThemeIndex(c.themeIndex);
        viewModel.SaveCommand()->Execute();
        EXPECT_EQ(store.Current(), c.stored);
        EXPECT_EQ(store.Load(), c.stored);
        EXPECT_EQ(saved.count(), 1);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(viewModel.Error(), std::nullopt);
    }
}

TEST(SettingsViewModelTest, AStoredThemeOutsideTheThreeSelectsNothing)
{
    SettingsStore store(SettingsPath());
    store.SetCurrent({std::nullopt, std::nullopt, false, static_cast<ThemeChoice>(7), false});
    SettingsViewModel viewModel(store, true);
    EXPECT_EQ(viewModel.ThemeIndex(), -1);
    viewModel.Save();
    EXPECT_EQ(store.Current().Theme, ThemeChoice::System);
}

TEST(SettingsViewModelTest, AMissingRulesFileIsRefused)
{
    SettingsStore store(SettingsPath());
    SettingsViewModel viewModel(store, true);
    QSignalSpy saved(&viewModel, &SettingsViewModel::saved);
    viewModel.SetTenantId(QStringLiteral("t-3"));
    const QString missing = QDir(DataFolder()).filePath(QStringLiteral("missing.json"));
    viewModel.SetRulesFile(QStringLiteral(" ") + missing + QStringLiteral(" "));
    viewModel.Save();
    EXPECT_EQ(viewModel.Error(), QStringLiteral("Rules file not found: ") + missing);
    EXPECT_EQ(saved.count(), 0);
    EXPECT_FALSE(QFile::exists(SettingsPath()));
    EXPECT_EQ(store.Current(), DesktopSettings());

    // Without the rules row nothing is checked.
    SettingsViewModel noRules(store, false);
    noRules.SetRulesFile(missing);
    noRules.Save();
    EXPECT_FALSE(noRules.Error().has_value());
    EXPECT_EQ(store.Current().RulesFile, missing);
}

TEST(SettingsViewModelTest, AFailedWriteKeepsTheDialogOpen)
{
    // A folder where the file should be: the write cannot replace it.
    ASSERT_TRUE(QDir().mkpath(SettingsPath()));
    SettingsStore store(SettingsPath());
    SettingsViewModel viewModel(store, true);
    QSignalSpy saved(&viewModel, &SettingsViewModel::saved);
    viewModel.SetUseAzureCli(true);
    viewModel.Save();
    ASSERT_TRUE(viewModel.Error().has_value());
    EXPECT_TRUE(viewModel.Error()->startsWith(QStringLiteral("Could not save the settings: ")))
        << viewModel.Error()->toStdString();
    EXPECT_EQ(saved.count(), 0);
    EXPECT_FALSE(store.Current().UseAzureCli);
}

TEST(SettingsViewModelTest, PickedFilesNeedALocalPath)
{
    SettingsStore store(SettingsPath());
    SettingsViewModel viewModel(store, true);
    viewModel.pickRulesFile(QUrl(QStringLiteral("https://example.com/tarnwick.json")));
    EXPECT_EQ(viewModel.RulesFile(), QString());
    viewModel.pickRulesFile(QUrl::fromLocalFile(QStringLiteral("/home/me/tarnwick.json")));
    EXPECT_EQ(viewModel.RulesFile(), QStringLiteral("/home/me/tarnwick.json"));
}

class SettingsWindowTest : public ViewTest
{
protected:
    SettingsWindowTest() : store(SettingsPath()) {}

    QQuickWindow *Open(bool showRulesFile = true)
    {
        viewModel = std::make_unique<SettingsViewModel>(store, showRulesFile);
        return ShowWindow(QStringLiteral("Views/SettingsWindow.qml"),
                          {{QStringLiteral("viewModel"), QVariant::fromValue(viewModel.get())}});
    }

    SettingsStore store;
    std::unique_ptr<SettingsViewModel> viewModel;
};

TEST_F(SettingsWindowTest, EditsAndSaves)
{
    store.SetCurrent({QStringLiteral("old-tenant"), std::nullopt, false, ThemeChoice::System, false});
    auto *window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), QStringLiteral("Settings"));
    EXPECT_EQ(window->width(), 560);
    EXPECT_EQ(Find(window, QStringLiteral("themeBox"))->property("currentText").toString(), QStringLiteral("System"));
    SaveScreenshots(window, QStringLiteral("settings-window"));

    auto *tenant = Find(window, QStringLiteral("tenantBox"));
    tenant->forceActiveFocus();
    tenant->setProperty("text", QString());
    for (char c : std::string("new-tenant"))
        QTest::keyClick(window, c);
    Click(Find(window, QStringLiteral("azureCliBox")));
    EXPECT_EQ(viewModel->TenantId(), QStringLiteral("new-tenant"));
    EXPECT_TRUE(viewModel->UseAzureCli());

    // Enter in a text box presses Save.
    tenant->forceActiveFocus();
    Key(window, Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(window->property("answer"), QVariant(true));
    EXPECT_EQ(store.Current().TenantId, QStringLiteral("new-tenant"));
    EXPECT_TRUE(store.Current().UseAzureCli);
}

// Enter on a focused check box presses Save (Space toggles it); Enter on a focused push button
// presses that button.
TEST_F(SettingsWindowTest, EnterOnACheckBoxPressesSaveAndOnAButtonPressesIt)
{
    auto *window = Open();
    ASSERT_NE(window, nullptr);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    Find(window, QStringLiteral("logsButton"))->forceActiveFocus(Qt::TabFocusReason);
    Key(window, Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return !OpenedUrls().isEmpty(); }));
    EXPECT_TRUE(window->isVisible());

    auto *box = Find(window, QStringLiteral("diagnosticsBox"));
    box->forceActiveFocus(Qt::TabFocusReason);
    Key(window, Qt::Key_Space);
    EXPECT_TRUE(viewModel->Diagnostics());
    Key(window, Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(window->property("answer"), QVariant(true));
    EXPECT_TRUE(store.Current().Diagnostics);
}

TEST_F(SettingsWindowTest, AFailedSaveShowsItsSentenceAndStaysOpen)
{
    auto *window = Open();
    ASSERT_NE(window, nullptr);
    auto *error = Find(window, QStringLiteral("errorText"));
    EXPECT_FALSE(error->isVisible());
    viewModel->SetRulesFile(QStringLiteral("/nowhere/tarnwick.json"));
    Click(Find(window, QStringLiteral("saveButton")));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->property("text").toString(), QStringLiteral("Rules file not found: /nowhere/tarnwick.json"));
    SaveScreenshots(window, QStringLiteral("settings-window-error"));
}

// Under a window manager the dialog grows with its error line, so Save and Cancel stay inside it.
TEST_F(SettingsWindowTest, GrowsWithItsErrorLineOnDesktop)
{
    auto *window = Open();
    ASSERT_NE(window, nullptr);
    const int before = window->height();
    viewModel->SetRulesFile(
        QStringLiteral("/nowhere/a/rather/long/path/that/the/line/must/wrap/to/show/whole/tarnwick.json"));
    Click(Find(window, QStringLiteral("saveButton")));
    auto *error = Find(window, QStringLiteral("errorText"));
    ASSERT_TRUE(error->isVisible());
    auto *save = Find(window, QStringLiteral("saveButton"));
    const auto bottom = [&] { return save->mapToScene(QPointF(0, save->height())).y(); };
    EXPECT_TRUE(WaitUntil([&] { return window->height() > before && bottom() <= window->height(); }))
        << "height " << window->height() << " (was " << before << "), Save ends at " << bottom();
    EXPECT_EQ(window->minimumHeight(), window->height());
    EXPECT_EQ(window->maximumHeight(), window->height());
}

// Without the module Qt's own file picker is built from, Browse opens nothing (the process would
// end) and the path can still be typed.
TEST_F(SettingsWindowTest, BrowseNeverOpensAPickerThatCannotBeMade)
{
    // The engine's QML folder, mirrored without the module.
    QTemporaryDir mirror;
    const QDir system(QLibraryInfo::path(QLibraryInfo::QmlImportsPath));
    for (const QString &entry : system.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry != QStringLiteral("Qt"))
            QFile::link(system.filePath(entry), QDir(mirror.path()).filePath(entry));
    }
    QDir(mirror.path()).mkpath(QStringLiteral("Qt/labs"));
    for (const QString &entry :
         QDir(system.filePath(QStringLiteral("Qt/labs"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry != QStringLiteral("folderlistmodel"))
            QFile::link(system.filePath(QStringLiteral("Qt/labs/") + entry),
                        QDir(mirror.path()).filePath(QStringLiteral("Qt/labs/") + entry));
    }
    // Not the resources of modules already loaded: a picker made by another test in this process
    // leaves the module's qmldir there.
    Engine().setImportPathList({mirror.path(), QStringLiteral("qrc:/qt/qml")});
    auto *window = Open();
    ASSERT_NE(window, nullptr);
    auto *browse = Find(window, QStringLiteral("browseButton"));
    EXPECT_FALSE(browse->isEnabled());
    QMetaObject::invokeMethod(window, "browse");
    Pump();
    EXPECT_EQ(FindObject(window, QStringLiteral("rulesPicker")), nullptr);
    auto *rules = Find(window, QStringLiteral("rulesBox"));
    rules->forceActiveFocus();
    for (const char c : std::string("/etc/tarnwick.json"))
        QTest::keyClick(window, c);
    EXPECT_EQ(viewModel->RulesFile(), QStringLiteral("/etc/tarnwick.json"));
}

// Where the picker can be made, Browse opens it: in a window of its own over the settings, of a
// usable size, the picker filling it, its selected row readable in both themes.
TEST_F(SettingsWindowTest, BrowseOpensThePicker)
{
    // A folder with a few rules files to list.
    QDir().mkpath(DataFolder());
    for (const char *name : {"a.json", "b.json", "tarnwick.json"})
        QFile(QDir(DataFolder()).filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    auto *window = Open();
    ASSERT_NE(window, nullptr);
    viewModel->SetRulesFile(QDir(DataFolder()).filePath(QStringLiteral("tarnwick.json")));
    auto *browse = Find(window, QStringLiteral("browseButton"));
    ASSERT_TRUE(browse->isEnabled());
    // The current row of the list: its name against its background.
    const auto contrast = [](const QColor &a, const QColor &b) {
        const auto luminance = [](const QColor &c) {
            const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        SetTheme(dark ? ThemeSwitcher::Variant::Dark : ThemeSwitcher::Variant::Light);
        Pump();
        Click(browse);
        QObject *picker = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (picker = FindObject(window, QStringLiteral("rulesPicker"))) != nullptr; }));
        EXPECT_TRUE(WaitUntil([&] { return picker->property("visible").toBool(); }));
        QQuickWindow *host = ShowingWindow(QStringLiteral("Choose a tarnwick.json rules file"));
        ASSERT_NE(host, nullptr);
        EXPECT_NE(host, window);
        EXPECT_EQ(host->transientParent(), window);
        EXPECT_GE(host->width(), std::min(760, host->screen()->availableGeometry().width() - 48));
        EXPECT_GE(host->height(), std::min(520, host->screen()->availableGeometry().height() - 80));
        QObject *popup = nullptr;
        for (QObject *child : host->findChildren<QObject *>(Qt::FindDirectChildrenOnly)) {
            if (child->inherits("QQuickPopup"))
                popup = child;
        }
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->property("width").toInt(), host->width());
        EXPECT_EQ(popup->property("height").toInt(), host->height());

        QQuickItem *row = nullptr;
        // List rows are items of the picker's visual tree only.
        const std::function<void(QQuickItem *)> seek = [&](QQuickItem *item) {
            if (item->objectName().startsWith(QLatin1String("fileDialogDelegate")) &&
                item->property("highlighted").toBool())
                row = item;
            for (QQuickItem *child : item->childItems())
                seek(child);
        };
        ASSERT_TRUE(WaitUntil([&] {
            seek(host->contentItem()->parentItem() ? host->contentItem()->parentItem() : host->contentItem());
            return row != nullptr;
        }));
        Pump(5);
        const QQuickItem *background = qvariant_cast<QQuickItem *>(row->property("background"));
        ASSERT_NE(background, nullptr);
        const QColor fill = background->property("color").value<QColor>();
        QQuickItem *label = nullptr;
        const std::function<void(QQuickItem *)> seekLabel = [&](QQuickItem *item) {
            if (item->inherits("QQuickLabel") && item->property("text").toString().endsWith(QLatin1String(".json")))
                label = item;
            for (QQuickItem *child : item->childItems())
                seekLabel(child);
        };
        seekLabel(row);
        ASSERT_NE(label, nullptr);
        EXPECT_GE(contrast(label->property("color").value<QColor>(), fill), 4.5)
            << label->property("color").value<QColor>().name().toStdString() << " on " << fill.name().toStdString();
        // The folder bar: its folder names against its background.
        QObject *bar = nullptr;
        for (QObject *child : host->findChildren<QObject *>()) {
            if (child->inherits("QQuickFolderBreadcrumbBar"))
                bar = child;
        }
        ASSERT_NE(bar, nullptr);
        const QObject *barBackground = qvariant_cast<QObject *>(bar->property("background"));
        const QObject *barPalette = qvariant_cast<QObject *>(bar->property("palette"));
        ASSERT_TRUE(barBackground && barPalette);
        EXPECT_GE(contrast(barPalette->property("buttonText").value<QColor>(),
                           barBackground->property("color").value<QColor>()),
                  4.5);
        host->grabWindow().save(QDir(ScreenshotFolder())
                                    .absoluteFilePath(dark ? QStringLiteral("rules-picker-dark.png")
                                                           : QStringLiteral("rules-picker-light.png")));
        QMetaObject::invokeMethod(picker, "reject");
        Pump();
        EXPECT_FALSE(host->isVisible());
    }
    SetTheme(ThemeSwitcher::Variant::Light);
}

// The picker opens with the current rules file highlighted, and Open takes the highlighted
// file: at once, after the keyboard moved the highlight, in a folder of other files and
// folders that the picker does not list or lists among the files, and without a current file
// (the first row of the folder the picker opens in).
TEST_F(SettingsWindowTest, OpenTakesTheHighlightedFile)
{
    QDir().mkpath(DataFolder());
    const QDir folder(DataFolder());
    for (const char *name : {"a.json", "b.json", "notes.txt", "tarnwick.json", "Zeta.txt"})
        QFile(folder.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    folder.mkpath(QStringLiteral("Zz-old"));
    // Without a current file the picker opens in the working folder.
    struct WorkingFolder
    {
        QString was = QDir::currentPath();
        ~WorkingFolder() { QDir::setCurrent(was); }
    } const working;
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    auto *window = Open();
    ASSERT_NE(window, nullptr);
    struct Case
    {
        const char *current;
        std::vector<Qt::Key> keys;
    };
    for (const Case &c : {Case{"", {}}, Case{"a.json", {}}, Case{"b.json", {}}, Case{"tarnwick.json", {}},
                          Case{"b.json", {Qt::Key_Up}}, Case{"tarnwick.json", {Qt::Key_Up}}}) {
        SCOPED_TRACE(std::string(c.current) + " then " + std::to_string(c.keys.size()) + " keys");
        const QString current = QString::fromLatin1(c.current);
        viewModel->SetRulesFile(current.isEmpty() ? QString() : folder.filePath(current));
        Click(Find(window, QStringLiteral("browseButton")));
        QQuickWindow *host = nullptr;
        ASSERT_TRUE(
            WaitUntil([&] { return (host = ShowingWindow(QStringLiteral("Choose a tarnwick.json rules file"))); }));
        // The picker's rows and buttons are items of its window's tree only.
        const auto seek = [&](const std::function<bool(QQuickItem *)> &wanted) {
            QQuickItem *found = nullptr;
            const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (!found && item->isVisible() && wanted(item))
                    found = item;
                for (QQuickItem *child : item->childItems())
                    walk(child);
            };
            walk(host->contentItem()->parentItem() ? host->contentItem()->parentItem() : host->contentItem());
            return found;
        };
        const auto highlighted = [&] {
            QQuickItem *row = seek([](QQuickItem *item) {
                return item->objectName().startsWith(QLatin1String("fileDialogDelegate")) &&
                       item->property("highlighted").toBool();
            });
            return row ? QFileInfo(row->property("file").toUrl().toLocalFile()).fileName() : QString();
        };
        EXPECT_TRUE(WaitUntil([&] {
            return highlighted() == (current.isEmpty() ? QStringLiteral("a.json") : current);
        })) << highlighted().toStdString();
        host->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host));
        for (const Qt::Key key : c.keys)
            Key(host, key);
        const QString taken = highlighted();
        ASSERT_FALSE(taken.isEmpty());
        QQuickItem *open = seek([](QQuickItem *item) {
            return item->inherits("QQuickAbstractButton") && item->property("text").toString() == QLatin1String("Open");
        });
        ASSERT_NE(open, nullptr);
        Click(open);
        EXPECT_TRUE(WaitUntil([&] { return !host->isVisible(); })) << "still open over " << taken.toStdString();
        EXPECT_EQ(viewModel->RulesFile(), folder.filePath(taken));
        if (host->isVisible()) {
            QMetaObject::invokeMethod(FindObject(window, QStringLiteral("rulesPicker")), "reject");
            ASSERT_TRUE(WaitUntil([&] { return !host->isVisible(); }));
        }
    }
}

TEST_F(SettingsWindowTest, EscapeDropsTheEdits)
{
    auto *window = Open();
    ASSERT_NE(window, nullptr);
    viewModel->SetTenantId(QStringLiteral("typed"));
    Key(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->property("answer"), QVariant(false));
    EXPECT_EQ(store.Current(), DesktopSettings());
    EXPECT_FALSE(QFile::exists(SettingsPath()));
}

TEST_F(SettingsWindowTest, TheRulesRowFollowsTheFlagAndTheThemeBoxMayShowNothing)
{
    store.SetCurrent({std::nullopt, std::nullopt, false, static_cast<ThemeChoice>(7), false});
    auto *window = Open(false);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Find(window, QStringLiteral("rulesSection"))->isVisible());
    EXPECT_EQ(Find(window, QStringLiteral("themeBox"))->property("currentIndex").toInt(), -1);
    EXPECT_EQ(Find(window, QStringLiteral("logsPath"))->property("text").toString(), viewModel->LogsFolder());

    // "Open logs folder" makes the folder and asks the desktop to show it.
    Click(Find(window, QStringLiteral("logsButton")));
    EXPECT_TRUE(QDir(viewModel->LogsFolder()).exists());
    ASSERT_EQ(OpenedUrls().size(), 1);
    EXPECT_EQ(OpenedUrls().front(), QUrl::fromLocalFile(viewModel->LogsFolder()));
}

// As the main window shows it: modal over its owner, true only after a save.
TEST_F(SettingsWindowTest, ThePresenterAnswersWhetherItSaved)
{
    QQuickWindow owner;
    owner.show();
    WindowPresenter presenter(Engine());
    SettingsViewModel edits(store, true);
    auto shown = presenter.ShowSettingsAsync(&owner, &edits);
    QQuickWindow *window = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (window = ShowingWindow(QStringLiteral("Settings"))) != nullptr; }));
    EXPECT_EQ(window->transientParent(), &owner);
    EXPECT_EQ(window->modality(), Qt::WindowModal);
    edits.SetDiagnostics(true);
    Click(Find(window, QStringLiteral("saveButton")));
    EXPECT_TRUE(Await(std::move(shown)));
    EXPECT_TRUE(store.Current().Diagnostics);
}

} // namespace
