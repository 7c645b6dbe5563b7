#include "support/TestEnvironment.h"

#include "Tarnwick.Desktop/Status/StatusHub.h"

#include <QSignalSpy>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace Tarnwick::Desktop;

TEST(StatusHub, OneHubPerWindowGoingWithIt)
{
    auto window = std::make_unique<QObject>();
    StatusHub *hub = StatusHub::Of(window.get());
    EXPECT_EQ(StatusHub::Of(window.get()), hub);
    EXPECT_EQ(StatusHub::Of(nullptr), nullptr);
    QSignalSpy gone(hub, &QObject::destroyed);
    window.reset();
    EXPECT_EQ(gone.count(), 1);
}

TEST(StatusHub, BarShowsTheNewestBusyTextAndTheBusyPointer)
{
    QWindow window;
    StatusBarModel bar;
    bar.SetWindow(&window);
    EXPECT_FALSE(bar.Busy());
    EXPECT_EQ(bar.DoingText(), QString());

    BusyNote first;
    first.SetText(QStringLiteral("Finding your apps..."));
    first.SetWindow(&window);
    auto second = std::make_unique<BusyNote>();
    second->SetText(QStringLiteral("Loading secrets..."));
    second->SetWindow(&window);
    EXPECT_TRUE(bar.Busy());
    EXPECT_EQ(bar.DoingText(), QStringLiteral("Loading secrets..."));
    EXPECT_EQ(StatusHub::Of(&window)->Showing(), 2);
    EXPECT_EQ(window.cursor().shape(), Qt::BusyCursor);
    // In a window with a bar the notes give up their own bodies.
    EXPECT_TRUE(first.HidesBody());

    second->SetShown(false);
    EXPECT_EQ(bar.DoingText(), QStringLiteral("Finding your apps..."));
    second->SetShown(true);
    second.reset(); // a note that goes away stops counting
    EXPECT_EQ(bar.DoingText(), QStringLiteral("Finding your apps..."));

    first.SetText(QStringLiteral("  "));
    EXPECT_EQ(bar.DoingText(), QStringLiteral("Working..."));
    EXPECT_FALSE(first.NoteVisible());

    first.SetShown(false);
    first.SetShown(false);
    EXPECT_FALSE(bar.Busy());
    EXPECT_EQ(StatusHub::Of(&window)->Showing(), 0);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(first.HidesBody()); // for the rest of its life
}

TEST(StatusHub, NotesWithoutBarShowInPlace)
{
    QObject window;
    BusyNote busy;
    busy.SetText(QStringLiteral("Working on it"));
    busy.SetWindow(&window);
    EXPECT_FALSE(busy.HidesBody());
    EXPECT_TRUE(busy.NoteVisible());

    StatusNote note;
    note.SetWindow(&window);
    EXPECT_FALSE(note.ShowsInPlace());
    note.SetText(QStringLiteral("Saved."));
    EXPECT_TRUE(note.ShowsInPlace());

    StatusBarModel bar;
    bar.SetWindow(&window);
    EXPECT_FALSE(note.ShowsInPlace());
    EXPECT_TRUE(busy.HidesBody());
    EXPECT_EQ(bar.MessageText(), QStringLiteral("Saved."));
}

TEST(StatusHub, OnlyTheOwnerClearsTheMessage)
{
    QObject window;
    StatusBarModel bar;
    bar.SetWindow(&window);
    StatusNote a;
    StatusNote b;
    a.SetWindow(&window);
    b.SetWindow(&window);

    a.SetText(QStringLiteral("Copied."));
    b.SetText(QStringLiteral("Deleted."));
    EXPECT_EQ(bar.MessageText(), QStringLiteral("Deleted."));
    a.SetText(QString()); // not the owner: the message stays
    EXPECT_EQ(bar.MessageText(), QStringLiteral("Deleted."));
    b.SetText(QStringLiteral(" "));
    EXPECT_EQ(bar.MessageText(), QString());

    a.SetText(QStringLiteral("Again."));
    EXPECT_EQ(StatusHub::Of(&window)->MessageOwner(), &a);
    a.SetWindow(nullptr); // leaving the window clears its message
    EXPECT_EQ(bar.MessageText(), QString());
}
