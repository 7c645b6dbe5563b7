#pragma once

// The keyboard's walk over a long list whose rows are reached through the list (the views' RowList),
// for the view tests and the harness alike.

#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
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

// The list's current row as the list shows it, in the list's coordinates; empty when there is none.
inline QRectF CurrentRowBox(const QQuickItem *list)
{
    auto *row = list->property("currentItem").value<QQuickItem *>();
    return row ? row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height())) : QRectF();
}

// Whether the list holds the keyboard itself, not one of its rows' buttons or boxes: the list
// hands it on to its current row as a whole.
inline bool ListHoldsTheKeyboard(const QQuickWindow *window, const QQuickItem *list)
{
    const QQuickItem *focused = window->activeFocusItem();
    return focused && (focused == list || focused == list->property("currentItem").value<QQuickItem *>());
}

// Tab from wherever the keyboard is until the list itself holds it; false when it never does.
inline bool TabTo(QQuickWindow *window, const QQuickItem *list)
{
    for (int i = 0; i < 80 && !ListHoldsTheKeyboard(window, list); ++i) {
        // Keys reach only the window that has the focus. An owned window counts as active while
        // its owner has the focus, and on a busy machine the window manager hands it over later.
        if (!WaitUntil([&] { return QGuiApplication::focusWindow() == window; }))
            return false;
        QTest::keyClick(window, Qt::Key_Tab);
        Pump(2);
    }
    return ListHoldsTheKeyboard(window, list);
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
    const auto inView = [list] {
        const QRectF box = CurrentRowBox(list);
        return !box.isEmpty() && box.top() >= -0.5 && box.bottom() <= list->height() + 0.5;
    };
    for (int i = 0; i < rows; ++i) {
        SCOPED_TRACE(i);
        if (i > 0)
            QTest::keyClick(window, Qt::Key_Down);
        // A row made for the move settles its place once the list has laid it out.
        WaitUntil([&] { return list->property("currentIndex").toInt() == i && inView(); }, std::chrono::seconds(5));
        ASSERT_EQ(list->property("currentIndex").toInt(), i);
        const QRectF box = CurrentRowBox(list);
        ASSERT_FALSE(box.isEmpty());
        EXPECT_GE(box.top(), -0.5);
        EXPECT_LE(box.bottom(), list->height() + 0.5);
        EXPECT_TRUE(ring->isVisible());
        EXPECT_EQ(ring->mapRectToItem(list, QRectF(0, 0, ring->width(), ring->height())), box);
    }
    EXPECT_TRUE(list->hasActiveFocus());
}

// From the list, which holds the keyboard itself, Tab goes through the named items of the current
// row in that order and then on out of the list; the ring stays on the row meanwhile.
inline void TabThroughTheCurrentRow(QQuickWindow *window, QQuickItem *list, const QStringList &names)
{
    ASSERT_TRUE(ListHoldsTheKeyboard(window, list));
    auto *row = list->property("currentItem").value<QQuickItem *>();
    ASSERT_NE(row, nullptr);
    auto *ring = list->findChild<QQuickItem *>(QStringLiteral("rowFocus"));
    ASSERT_NE(ring, nullptr);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QTest::keyClick(window, Qt::Key_Tab);
        Pump(2);
        ASSERT_NE(window->activeFocusItem(), nullptr);
        EXPECT_EQ(window->activeFocusItem()->objectName(), name);
        EXPECT_TRUE(Inside(window->activeFocusItem(), row));
        EXPECT_TRUE(ring->isVisible());
    }
    QTest::keyClick(window, Qt::Key_Tab);
    Pump(2);
    EXPECT_FALSE(Inside(window->activeFocusItem(), list));
}

} // namespace Tarnwick::Testing
