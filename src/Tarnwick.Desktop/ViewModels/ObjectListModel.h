#pragma once

#include "VectorListModel.h"

#include <QByteArray>
#include <QHash>
#include <QVariant>

#include <algorithm>
#include <limits>
#include <vector>

namespace Tarnwick::Desktop {

// A list model over view-model objects that a screen shows a filtered part of: the rows are
// always a subsequence of one full list, in its order. A new filter changes the rows in runs
// (one removal or insertion per run), so the view keeps its scroll position and delegates.
// T is a QObject with Name(); the model does not own the objects.
template<typename T>
class ObjectListModel : public ListModelBase
{
public:
    enum Roles
    {
        ObjectRole = Qt::UserRole + 1,
        NameRole,
    };

    // `objectRole` is the role's name in QML ("row", "item").
    explicit ObjectListModel(QByteArray objectRole, QObject *parent = nullptr)
        : ListModelBase(parent), m_objectRole(std::move(objectRole))
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : Count(); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        T *row = m_rows[static_cast<std::size_t>(index.row())];
        switch (role) {
        case ObjectRole: return QVariant::fromValue(row);
        case Qt::DisplayRole:
        case NameRole: return row->Name();
        default: return {};
        }
    }

    QHash<int, QByteArray> roleNames() const override { return {{ObjectRole, m_objectRole}, {NameRole, "name"}}; }

    int Count() const override { return static_cast<int>(m_rows.size()); }
    const std::vector<T *> &Rows() const { return m_rows; }
    T *At(int row) const { return row >= 0 && row < Count() ? m_rows[static_cast<std::size_t>(row)] : nullptr; }

    int IndexOf(const T *row) const
    {
        if (!row)
            return -1;
        const auto found = std::find(m_rows.begin(), m_rows.end(), row);
        return found == m_rows.end() ? -1 : static_cast<int>(found - m_rows.begin());
    }

    void Reset(std::vector<T *> rows)
    {
        const int before = Count();
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        if (before != Count())
            emit countChanged();
    }

    // Takes the row out where it stands, in one removal, so that a view keeps the rows around it,
    // and its current row, in their places. An object that leaves the full list goes out here
    // before the next Refilter, which expects every shown row in the full list.
    void Remove(const T *row)
    {
        const int at = IndexOf(row);
        if (at < 0)
            return;
        beginRemoveRows({}, at, at);
        m_rows.erase(m_rows.begin() + at);
        endRemoveRows();
        emit countChanged();
    }

    // The rows become the objects of `all` whose `pass` is set, in `all`'s order. The rows shown
    // now must be objects of `all` in its order. Past `maxRuns` runs of change (a filter that
    // thins a long list evenly), one reset is cheaper for the view than many small changes.
    void Refilter(const std::vector<T *> &all, const std::vector<bool> &pass,
                  int maxRuns = std::numeric_limits<int>::max())
    {
        if (maxRuns < std::numeric_limits<int>::max() && RunsOfChange(all, pass) > maxRuns) {
            std::vector<T *> shown;
            for (std::size_t i = 0; i < all.size(); ++i) {
                if (pass[i])
                    shown.push_back(all[i]);
            }
            Reset(std::move(shown));
            return;
        }
        const int before = Count();
        int row = 0;
        std::size_t i = 0;
        const auto shownAt = [this](int at, T *item) {
            return at < Count() && m_rows[static_cast<std::size_t>(at)] == item;
        };
        while (i < all.size()) {
            const bool shown = shownAt(row, all[i]);
            if (shown == pass[i]) {
                row += shown ? 1 : 0;
                ++i;
                continue;
            }
            if (shown) {
                // A run of shown rows that no longer pass goes in one removal.
                std::size_t end = i;
                int last = row;
                while (end < all.size() && !pass[end] && shownAt(last, all[end])) {
                    ++end;
                    ++last;
                }
                beginRemoveRows({}, row, last - 1);
                m_rows.erase(m_rows.begin() + row, m_rows.begin() + last);
                endRemoveRows();
                i = end;
            } else {
                // A run of passing rows that are not shown yet goes in one insertion before `row`.
                std::size_t end = i;
                while (end < all.size() && pass[end] && !shownAt(row, all[end]))
                    ++end;
                const int count = static_cast<int>(end - i);
                beginInsertRows({}, row, row + count - 1);
                m_rows.insert(m_rows.begin() + row, all.begin() + static_cast<std::ptrdiff_t>(i),
                              all.begin() + static_cast<std::ptrdiff_t>(end));
                endInsertRows();
                row += count;
                i = end;
            }
        }
        if (row < Count()) {
            // Rows that are no longer in the full list.
            beginRemoveRows({}, row, Count() - 1);
            m_rows.erase(m_rows.begin() + row, m_rows.end());
            endRemoveRows();
        }
        if (before != Count())
            emit countChanged();
    }

private:
    int RunsOfChange(const std::vector<T *> &all, const std::vector<bool> &pass) const
    {
        int runs = 0;
        bool changing = false;
        std::size_t at = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const bool isShown = at < m_rows.size() && m_rows[at] == all[i];
            if (isShown)
                ++at;
            const bool changes = isShown != pass[i];
            if (changes && !changing)
                ++runs;
            changing = changes;
        }
        return runs;
    }

    QByteArray m_objectRole;
    std::vector<T *> m_rows;
};

} // namespace Tarnwick::Desktop
