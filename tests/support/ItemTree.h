#pragma once

// Searches of a scene's item tree by object name. List delegates and a view's parts hang in the
// item tree only, not among the QObject children, so a QObject search misses them.

#include <QList>
#include <QQuickItem>
#include <QString>

namespace Tarnwick::Testing {

// The first item of that name in the item's subtree, the item itself included; or null.
inline QQuickItem *FirstNamed(QQuickItem *item, const QString &name)
{
    if (!item || item->objectName() == name)
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = FirstNamed(child, name))
            return found;
    }
    return nullptr;
}

// Every item of that name in the item's subtree, in tree order.
inline void CollectNamed(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
{
    if (!item)
        return;
    if (item->objectName() == name)
        found.push_back(item);
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        CollectNamed(child, name, found);
}

inline QList<QQuickItem *> AllNamed(QQuickItem *item, const QString &name)
{
    QList<QQuickItem *> found;
    CollectNamed(item, name, found);
    return found;
}

} // namespace Tarnwick::Testing
