#include "MainWindowFixture.h"

#include "support/TestEnvironment.h"

#include "Tarnwick.KeyVault.Desktop/ViewModels/MainViewModel.h"

#include <QElapsedTimer>
#include <QTest>

#include <cstdio>

using namespace Tarnwick;
using namespace Tarnwick::Testing;
using KeyVault::Desktop::MainViewModel;

namespace {

const QStringList Tabs{"Vaults", "Find", "Compare", "Rules check", "Apps"};

bool InsideFlickable(const QQuickItem *item)
{
    for (const QQuickItem *parent = item->parentItem(); parent; parent = parent->parentItem()) {
        if (parent->inherits("QQuickFlickable"))
            return true;
    }
    return false;
}

// Controls of the page that end past the window's edges: cut off where a user cannot reach them.
// Rows of a list may lie below its fold; they only need to fit across.
void CollectClipped(const QQuickItem *item, const QSizeF &window, QStringList &clipped)
{
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return;
    if (item->inherits("QQuickControl")) {
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const bool across = box.left() < -0.5 || box.right() > window.width() + 0.5;
        const bool down = !InsideFlickable(item) && box.bottom() > window.height() + 0.5;
        if (across || down) {
            clipped << QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
                           .arg(item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                             : item->objectName(),
                                item->property("text").toString())
                           .arg(box.left())
                           .arg(box.top())
                           .arg(box.width())
                           .arg(box.height());
        }
    }
    for (const QQuickItem *child : item->childItems())
        CollectClipped(child, window, clipped);
}

// Every tab of the main window as a new user meets it over thirty vaults, at the usual and the
// smallest window size, in both themes: a picture of each, no control cut off by the window's
// edges, and how long each tab takes to show.
class MultiVaultPassTest : public MainWindowTest
{
protected:
    void TearDown() override
    {
        QTest::qWait(300);
        MainWindowTest::TearDown();
    }

    // What the tab needs before it can be looked at.
    void Settle(const QString &tab)
    {
        if (tab == QLatin1String("Apps")) {
            auto *apps = app->Main().Apps();
            if (!apps->IsLoaded() && !apps->IsLoading())
                Key(Qt::Key_F5);
            EXPECT_TRUE(WaitUntil([&] { return apps->IsLoaded() && !apps->IsLoading(); }));
        }
        Pump(10);
    }
};

TEST_F(MultiVaultPassTest, EveryTabOverThirtyVaultsInBothThemesOnDesktop)
{
    Start(25);
    SignInThroughThePanel();
    ASSERT_TRUE(WaitUntil([&] { return app->Main().Vaults()->Vaults().size() == 30; }));
    Click(Find(QStringLiteral("vault:kv-payments-prod")));
    ASSERT_TRUE(WaitUntil([&] { return app->Main().Editor() && !app->Main().Editor()->IsLoading(); }));

    for (const QSize size : {QSize(1280, 780), QSize(720, 420)}) {
        Window()->resize(size);
        Pump(10);
        for (const QString &tab : Tabs) {
            SCOPED_TRACE(tab.toStdString() + " at " + std::to_string(size.width()));
            QElapsedTimer shown;
            bool painted = false;
            const auto connection = QObject::connect(Window(), &QQuickWindow::frameSwapped, Window(),
                                                     [&painted] { painted = true; });
            shown.start();
            Click(Find(QStringLiteral("tab:") + tab));
            ASSERT_TRUE(WaitUntil([&] { return painted; }));
            const qint64 paintMs = shown.elapsed();
            QObject::disconnect(connection);
            Settle(tab);
            const qint64 readyMs = shown.elapsed();
            std::printf("%s at %dx%d: painted after %lld ms, ready after %lld ms\n", qPrintable(tab), size.width(),
                        size.height(), static_cast<long long>(paintMs), static_cast<long long>(readyMs));

            QStringList clipped;
            CollectClipped(Window()->contentItem(), QSizeF(Window()->width(), Window()->height()), clipped);
            EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QStringLiteral("\n")).toStdString();

            QString name = tab.toLower();
            name.replace(QLatin1Char(' '), QLatin1Char('-'));
            SaveScreenshots(QStringLiteral("pass-%1-%2").arg(size.width()).arg(name), [&] { Settle(tab); });
        }
    }
}

} // namespace
