#pragma once

// The keyboard's walk over a long list whose rows are reached through the list (the views' RowList),
// for the view tests and the harness alike.

#include "support/TestEnvironment.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace Tarnwick::Testing {

// Whether the item is the ancestor or lies under it.
inline bool Inside(const QQuickItem *item, const QQuickItem *ancestor)
{
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (at == ancestor)
            return true;
    }
    return false;
}

// Down from the first row of the list, which holds the keyboard, to its last: each row in turn is
// the current one, scrolled whole into the list's view and ringed, and the scroll bar shows
// while rows lie past the fold.
inline void WalkEveryRow(QQuickWindow *window, QQuickItem *list, int rows)
{
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->hasActiveFocus());
    ASSERT_GT(list->property("contentHeight").toDouble(), list->height());
    QQuickItem *bar = nullptr;
    for (QQuickItem *child : list->childItems()) {
        if (child->inherits("QQuickScrollBar"))
            bar = child;
    }
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(bar->property("contentItem").value<QQuickItem *>()->opacity(), 0.0) << "the scroll bar is hidden";
    auto *ring = list->findChild<QQuickItem *>(QStringLiteral("rowFocus"));
    ASSERT_NE(ring, nullptr);
    for (int i = 0; i < rows; ++i) {
        SCOPED_TRACE(i);
        if (i > 0) {
            QTest::keyClick(window, Qt::Key_Down);
            Pump(2);
        }
        ASSERT_EQ(list->property("currentIndex").toInt(), i);
        auto *row = list->property("currentItem").value<QQuickItem *>();
        ASSERT_NE(row, nullptr);
        const QRectF box = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
        EXPECT_GE(box.top(), -0.5);
        EXPECT_LE(box.bottom(), list->height() + 0.5);
        EXPECT_TRUE(ring->isVisible());
        EXPECT_EQ(ring->mapRectToItem(list, QRectF(0, 0, ring->width(), ring->height())), box);
    }
    EXPECT_TRUE(list->hasActiveFocus());
}

} // namespace Tarnwick::Testing
