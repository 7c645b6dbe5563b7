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

} // namespace
