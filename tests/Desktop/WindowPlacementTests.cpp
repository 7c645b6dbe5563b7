#include "Tarnwick.Desktop/Views/WindowPlacement.h"

#include <gtest/gtest.h>

using Tarnwick::Desktop::WindowPlacement;

namespace {

// The main window's usual 1280 by 780, never under 720 by 420, in screens' available areas.
TEST(WindowPlacementTest, TheFirstGeometryKeepsTheFrameInsideTheAvailableArea)
{
    const QMargins frame = WindowPlacement::FrameAllowance;
    struct Case
    {
        const char *screen;
        QRect area;
        QRect geometry;
    };
    const Case cases[] = {
        {"a large screen: the usual size, centred", QRect(0, 0, 1920, 1080), QRect(312 + 8, 126 + 40, 1280, 780)},
        {"1024 by 700", QRect(0, 0, 1024, 700), QRect(8, 40, 1024 - 16, 700 - 48)},
        {"a laptop less its panel, a second screen", QRect(1920, 32, 1366, 736),
         QRect(1920 + 35 + 8, 32 + 40, 1280, 736 - 48)},
        {"smaller than the smallest window: the smallest, at the corner", QRect(0, 0, 640, 400),
         QRect(8, 40, 720, 420)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen);
        const QRect geometry = WindowPlacement::FirstGeometry(QSize(1280, 780), QSize(720, 420), c.area, frame);
        EXPECT_EQ(geometry, c.geometry) << geometry.x() << "," << geometry.y() << " " << geometry.width() << "x"
                                        << geometry.height();
        if (c.area.width() >= 720 + 16 && c.area.height() >= 420 + 48) {
            EXPECT_TRUE(c.area.contains(geometry.marginsAdded(frame)));
        }
    }
}

// A window that belongs to another opens over its owner's centre, whole on the screen: at its own
// size where that fits, else as large as the screen's available area but never below its
// minimum, its title bar on the screen.
TEST(WindowPlacementTest, AnOwnedWindowKeepsItsSizeWhereItFitsAndOtherwiseTakesTheArea)
{
    const QMargins frame(1, 22, 1, 1);
    const QRect wide(0, 0, 1920, 1200);
    const QRect small(0, 0, 1024, 700);
    const QSize popOut(520, 720), popOutMinimum(320, 400);
    const QSize history(1100, 600), historyMinimum(760, 360);
    struct Case
    {
        const char *what;
        QSize size;
        QSize minimum;
        QRect owner;
        QRect area;
        QRect expected;
    };
    const Case cases[] = {
        {"centred on its owner", popOut, popOutMinimum, {200, 100, 1280, 900}, wide, {580, 200, 520, 720}},
        {"shorter on a 700 high screen", popOut, popOutMinimum, {0, 0, 1024, 700}, small, {252, 22, 520, 677}},
        {"an owner at the screen's corner",
         {520, 400},
         popOutMinimum,
         {1700, 1000, 400, 300},
         wide,
         {1399, 799, 520, 400}},
        {"an owner partly off the screen", {600, 400}, popOutMinimum, {-300, -50, 700, 500}, wide, {1, 22, 600, 400}},
        {"too wide: as wide as the screen, its own height",
         history,
         historyMinimum,
         {0, 0, 1024, 700},
         small,
         {1, 60, 1022, 600}},
        {"a screen narrower than its minimum: the minimum, the title bar on the screen",
         history,
         historyMinimum,
         {0, 0, 700, 400},
         QRect(0, 0, 700, 400),
         {1, 22, 760, 377}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QRect placed = WindowPlacement::Placed(c.size, c.minimum, c.owner, frame, c.area);
        EXPECT_EQ(placed, c.expected) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                      << placed.height();
    }
}

} // namespace
