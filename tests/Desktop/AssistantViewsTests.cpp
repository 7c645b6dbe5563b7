#include "AssistantFakes.h"
#include "ViewTestFixture.h"

#include "support/TestEnvironment.h"

#include "Tarnwick.Desktop/ViewModels/AssistantSettingsViewModel.h"
#include "Tarnwick.Desktop/ViewModels/AssistantViewModel.h"
#include "Tarnwick.Desktop/Views/AssistantAttach.h"
#include "Tarnwick.Desktop/Views/AssistantDockWidth.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace Tarnwick::Testing {

namespace {

using Desktop::AssistantDockWidth;
using Desktop::AssistantViewModel;

class AssistantViewsTest : public ViewTest
{
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        store = std::make_shared<MemoryStore>();
        provider = std::make_shared<ScriptedProvider>();
        settingsStore = std::make_unique<AssistantSettingsStore>(
            QDir(DataFolder()).filePath(QStringLiteral("assistant.json")));
        service = std::make_shared<AssistantService>(provider, *settingsStore, AssistantSecrets(store));
    }

    void SetUpKey()
    {
        settingsStore->Save(AssistantSettings{AssistantProvider::Anthropic, std::nullopt, QStringLiteral("claude-x")});
        AssistantSecrets(store).Set(AssistantProvider::Anthropic, QStringLiteral("sk-test"));
    }

    std::unique_ptr<AssistantViewModel> Make()
    {
        AssistantActions actions;
        actions.Offered = {{QStringLiteral("restart"), QStringLiteral("Restarts."), QStringLiteral("{}"), true}};
        actions.Run = [](AssistantCall, std::stop_token) -> QCoro::Task<QString> { co_return QStringLiteral("Done."); };
        return std::make_unique<AssistantViewModel>(
            service, [] { return AssistantContext{}; }, [this](const QString &text) { copied.push_back(text); return true; },
            actions);
    }

    std::shared_ptr<MemoryStore> store;
    std::shared_ptr<ScriptedProvider> provider;
    std::unique_ptr<AssistantSettingsStore> settingsStore;
    std::shared_ptr<AssistantService> service;
    std::vector<QString> copied;
    std::unique_ptr<Desktop::AssistantSettingsViewModel> settingsModel;
};

// The visible items of that name, list delegates included.
QList<QQuickItem *> Shown(QQuickWindow *window, const QString &name)
{
    QList<QQuickItem *> found;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (item->objectName() == name && item->isVisible())
            found.push_back(item);
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(window->contentItem());
    return found;
}

} // namespace

TEST_F(AssistantViewsTest, TheSetUpCardShowsUntilAKeyIsSaved)
{
    auto vm = Make();
    QQuickItem *panel = ShowView(QStringLiteral("Views/AssistantPanel.qml"),
                                 {{QStringLiteral("assistant"), QVariant::fromValue(vm.get())},
                                  {QStringLiteral("canPopOut"), true}},
                                 QSize(420, 640));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(Find(Host(), QStringLiteral("setUpCard"))->isVisible());
    EXPECT_FALSE(Find(Host(), QStringLiteral("question"))->isEnabled());
    EXPECT_FALSE(Find(Host(), QStringLiteral("emptyHint"))->isVisible());
    EXPECT_TRUE(Find(Host(), QStringLiteral("popOutButton"))->isVisible());
    EXPECT_FALSE(Find(Host(), QStringLiteral("dockButton"))->isVisible());
    SaveScreenshots(Host(), QStringLiteral("assistant-set-up"));

    // The card's button opens the settings over the panel's window; cancelled, the dialog's view
    // model goes and the card stays.
    Click(Find(Host(), QStringLiteral("setUpButton")));
    QQuickWindow *dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = ShowingWindow(QStringLiteral("AI Assistant"))) != nullptr; }));
    QPointer<QObject> dialogModel = dialog->property("viewModel").value<QObject *>();
    ASSERT_FALSE(dialogModel.isNull());
    Key(dialog, Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !ShowingWindow(QStringLiteral("AI Assistant")) && dialogModel.isNull(); }));
    EXPECT_TRUE(Find(Host(), QStringLiteral("setUpCard"))->isVisible());

    SetUpKey();
    vm->Refresh();
    Pump();
    EXPECT_FALSE(Find(Host(), QStringLiteral("setUpCard"))->isVisible());
    EXPECT_TRUE(Find(Host(), QStringLiteral("emptyHint"))->isVisible());
    EXPECT_EQ(Find(Host(), QStringLiteral("usingLabel"))->property("text").toString(),
              QStringLiteral("Anthropic, claude-x"));
}

TEST_F(AssistantViewsTest, AnAnswerWithCodeAndAnActionWaitingForRunOrSkip)
{
    SetUpKey();
    auto vm = Make();
    ShowView(QStringLiteral("Views/AssistantPanel.qml"), {{QStringLiteral("assistant"), QVariant::fromValue(vm.get())}},
             QSize(480, 760));
    provider->steps.push_back({{QStringLiteral("Run `az keyvault list` to see them:\n```bash\naz keyvault list -o table\n```\n"
                                               "The <b>names</b> are <i>not</i> markup.")},
                               {}, false, false, {}});
    auto *question = Find(Host(), QStringLiteral("question"));
    question->forceActiveFocus();
    vm->SetInput(QStringLiteral("Which vaults?"));
    Pump();
    QTest::keyClick(Host(), Qt::Key_Return, Qt::ShiftModifier);
    Pump();
    EXPECT_TRUE(vm->Input().contains(QLatin1Char('\n'))) << "Shift+Enter is a new line";
    QTest::keyClick(Host(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return vm->Messages().Count() == 2 && !vm->IsBusy(); }));
    EXPECT_FALSE(vm->Input().contains(QLatin1Char('\n'))) << "Ctrl+Enter sends without a new line";
    EXPECT_EQ(provider->requests.size(), 1u);
    // Ctrl+Enter with nothing typed sends nothing.
    QTest::keyClick(Host(), Qt::Key_Return, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(provider->requests.size(), 1u);

    provider->steps.push_back({{QStringLiteral("I can restart it.")}, {{QStringLiteral("c1"), QStringLiteral("restart"),
                                                                        QStringLiteral(R"({"app":"web-1"})")}},
                               false, false, {}});
    provider->steps.push_back({{QStringLiteral("Restarted.")}, {}, false, false, {}});
    vm->SetInput(QStringLiteral("Restart web-1"));
    vm->SendCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return vm->Pending() != nullptr; }));
    Pump();
    EXPECT_TRUE(Find(Host(), QStringLiteral("stopButton"))->isVisible());
    EXPECT_FALSE(Find(Host(), QStringLiteral("askButton"))->isVisible());
    SaveScreenshots(Host(), QStringLiteral("assistant-answer-and-action"));
    // Run, pressed in the conversation's list.
    const QList<QQuickItem *> run = Shown(Host(), QStringLiteral("runButton"));
    ASSERT_EQ(run.size(), 1);
    Click(run.front());
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsBusy(); }));
    EXPECT_EQ(vm->Messages().At(3)->Result(), QStringLiteral("Done."));
}

TEST_F(AssistantViewsTest, TheSettingsDialog)
{
    settingsModel = std::make_unique<Desktop::AssistantSettingsViewModel>(service);
    auto &settings = *settingsModel;
    auto *window = ShowWindow(QStringLiteral("Views/AssistantSettingsWindow.qml"),
                              {{QStringLiteral("viewModel"), QVariant::fromValue(&settings)}});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width(), 560);
    EXPECT_FALSE(Find(window, QStringLiteral("forgetKeyButton"))->isVisible());
    SaveScreenshots(window, QStringLiteral("assistant-settings"));
    // Enter saves: without a key it refuses with the dialog's own text.
    Key(window, Qt::Key_Return);
    EXPECT_EQ(settings.Error(), QStringLiteral("Give your Anthropic key."));
    EXPECT_TRUE(Find(window, QStringLiteral("errorText"))->isVisible());
    Key(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST(AssistantDockWidth, ReadStrictlyAndSavedRounded)
{
    struct Case
    {
        const char *text;
        double width;
    };
    for (const Case &c : std::vector<Case>{{"512\n", 512}, {" 450.7 ", 450.7}, {"1e3", 1000}, {"1,000", 400},
                                           {"299", 400}, {"wide", 400}, {"", 400}, {"nan", 400}, {"inf", 400},
                                           {"+300", 300}, {"200000", 200000}}) {
        EXPECT_EQ(AssistantDockWidth::Parse(QString::fromLatin1(c.text)), c.width) << c.text;
    }
    const QString path = QDir(DataFolder()).filePath(QStringLiteral("assistant-dock.txt"));
    EXPECT_EQ(AssistantDockWidth::Load(path), 400);
    for (const auto &[width, written] : std::vector<std::pair<double, QByteArray>>{{412.5, "412"}, {413.5, "414"}}) {
        AssistantDockWidth::Save(path, width);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), written);
    }
    EXPECT_EQ(AssistantDockWidth::Load(path), 414);
    // Dragging: the window less 360, never below 300; moving left widens.
    EXPECT_EQ(AssistantDockWidth::Dragged(2000, 0, 1200), 840);
    EXPECT_EQ(AssistantDockWidth::Dragged(400, -500, 900), 540);
    EXPECT_EQ(AssistantDockWidth::Dragged(400, -500, 600), 300);
    EXPECT_EQ(AssistantDockWidth::Dragged(400, 200, 1200), 300);
    EXPECT_EQ(AssistantDockWidth::Dragged(400, -1000, 0), 1400);
}

TEST(AssistantAttach, MediaTypesByExtension)
{
    EXPECT_EQ(Desktop::AssistantAttach::MediaTypeOf(QStringLiteral("photo.JPEG")), QStringLiteral("image/jpeg"));
    EXPECT_EQ(Desktop::AssistantAttach::MediaTypeOf(QStringLiteral("a.webp")), QStringLiteral("image/webp"));
    EXPECT_FALSE(Desktop::AssistantAttach::MediaTypeOf(QStringLiteral("photo.jfif")));
    EXPECT_FALSE(Desktop::AssistantAttach::MediaTypeOf(QStringLiteral("readme.txt")));
}

TEST_F(AssistantViewsTest, DroppedFilesStopAtTheFirstRefused)
{
    SetUpKey();
    auto vm = Make();
    const QDir folder(DataFolder());
    QFile png(folder.filePath(QStringLiteral("shot.png")));
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.write("\x89PNG\r\n\x1a\n", 8);
    png.close();
    QFile text(folder.filePath(QStringLiteral("readme.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    QFile big(folder.filePath(QStringLiteral("big.png")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(4'000'001));
    big.close();
    const QUrl pngUrl = QUrl::fromLocalFile(png.fileName());
    const QUrl textUrl = QUrl::fromLocalFile(text.fileName());

    Desktop::AssistantAttach::attachFiles(vm.get(), {textUrl, pngUrl});
    EXPECT_EQ(vm->Error(), QStringLiteral("readme.txt is not a PNG, JPEG, GIF or WebP."));
    EXPECT_FALSE(vm->HasAttached());
    Desktop::AssistantAttach::attachFiles(vm.get(), {pngUrl, textUrl});
    EXPECT_EQ(vm->Attached().Count(), 1);
    EXPECT_EQ(vm->Error(), QStringLiteral("readme.txt is not a PNG, JPEG, GIF or WebP."));
    Desktop::AssistantAttach::attachFiles(vm.get(), {QUrl::fromLocalFile(big.fileName())});
    EXPECT_EQ(vm->Error(), QStringLiteral("An image can be up to 4 MB; this one is 4 MB."));
    EXPECT_EQ(vm->Attached().Count(), 1);
}

TEST_F(AssistantViewsTest, PastedAndDroppedImagesAttachThroughThePanel)
{
    SetUpKey();
    auto vm = Make();
    ShowView(QStringLiteral("Views/AssistantPanel.qml"), {{QStringLiteral("assistant"), QVariant::fromValue(vm.get())}},
             QSize(420, 640));
    auto *question = Find(Host(), QStringLiteral("question"));
    question->forceActiveFocus();
    Pump();

    // Ctrl+V with a bitmap on the clipboard attaches it as a PNG; with text, the text is pasted.
    QImage shot(8, 6, QImage::Format_RGB32);
    shot.fill(Qt::darkCyan);
    QGuiApplication::clipboard()->setImage(shot);
    QTest::keyClick(Host(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return vm->Attached().Count() == 1; }));
    EXPECT_EQ(vm->Input(), QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("what is this?"));
    QTest::keyClick(Host(), Qt::Key_V, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(vm->Input(), QStringLiteral("what is this?"));
    EXPECT_EQ(vm->Attached().Count(), 1);

    // Dropping: image files by their addresses, else the bitmap itself.
    const auto drop = [&](QMimeData &data) {
        const QPointF centre(Host()->width() / 2.0, Host()->height() / 2.0);
        QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Host(), &enter);
        QDragMoveEvent move(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Host(), &move);
        QDropEvent dropped(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Host(), &dropped);
        Pump();
    };
    QFile png(QDir(DataFolder()).filePath(QStringLiteral("dropped.png")));
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    ASSERT_TRUE(shot.save(&png, "PNG"));
    png.close();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(png.fileName())});
    drop(files);
    EXPECT_EQ(vm->Attached().Count(), 2);
    QMimeData bitmap;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    shot.save(&buffer, "PNG");
    bitmap.setData(QStringLiteral("image/png"), bytes);
    drop(bitmap);
    EXPECT_EQ(vm->Attached().Count(), 3);
    EXPECT_EQ(vm->Error(), std::nullopt);
    EXPECT_EQ(Shown(Host(), QStringLiteral("removeImageButton")).size(), 3);
}

TEST_F(AssistantViewsTest, PoppingOutAndDockingBack)
{
    SetUpKey();
    auto vm = Make();
    QQuickItem *dock = ShowView(QStringLiteral("Views/AssistantDock.qml"),
                                {{QStringLiteral("assistant"), QVariant::fromValue(vm.get())}}, QSize(1200, 700));
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->implicitWidth(), 400);
    Click(Find(Host(), QStringLiteral("popOutButton")));
    QQuickWindow *popOut = ShowingWindow(QStringLiteral("Tarnwick AI Assistant"));
    ASSERT_NE(popOut, nullptr);
    EXPECT_EQ(popOut->width(), 520);
    EXPECT_EQ(dock->implicitWidth(), 0);
    EXPECT_TRUE(Find(popOut, QStringLiteral("dockButton"))->isVisible());
    EXPECT_FALSE(Find(popOut, QStringLiteral("popOutButton"))->isVisible());
    Click(Find(popOut, QStringLiteral("dockButton")));
    EXPECT_EQ(ShowingWindow(QStringLiteral("Tarnwick AI Assistant")), nullptr);
    EXPECT_EQ(dock->implicitWidth(), 400);

    // Hiding the dock closes the window and restores the width.
    Click(Find(Host(), QStringLiteral("popOutButton")));
    ASSERT_NE(ShowingWindow(QStringLiteral("Tarnwick AI Assistant")), nullptr);
    dock->setVisible(false);
    Pump();
    EXPECT_EQ(ShowingWindow(QStringLiteral("Tarnwick AI Assistant")), nullptr);
    EXPECT_EQ(dock->implicitWidth(), 400);
}

} // namespace Tarnwick::Testing
