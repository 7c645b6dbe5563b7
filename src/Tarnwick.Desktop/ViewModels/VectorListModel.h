#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

namespace Tarnwick::Desktop {

// The untyped part of a list model: the row count as a bindable property.
class ListModelBase : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ Count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    virtual int Count() const = 0;

signals:
    void countChanged();
};

// A list model over a vector of rows, for the screens' lists. Roles are declared once, in
// order, with a lower-camel name and a reader; they are numbered from Qt::UserRole + 1, and
// Qt::DisplayRole answers the first role. Changes are incremental (insert, remove, replace),
// so views keep their selection and scroll position; Reset is for a whole new list.
template<typename T>
class VectorListModel : public ListModelBase
{
public:
    struct Role
    {
        QByteArray Name;
        std::function<QVariant(const T &)> Read;
    };

    explicit VectorListModel(std::vector<Role> roles, QObject *parent = nullptr)
        : ListModelBase(parent), m_roles(std::move(roles))
    {
    }

    // The role number of a role name, or -1.
    int RoleOf(const QByteArray &name) const
    {
        for (std::size_t i = 0; i < m_roles.size(); ++i) {
            if (m_roles[i].Name == name)
                return Qt::UserRole + 1 + static_cast<int>(i);
        }
        return -1;
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        if (role == Qt::DisplayRole)
            role = Qt::UserRole + 1;
        const int at = role - Qt::UserRole - 1;
        if (at < 0 || at >= static_cast<int>(m_roles.size()))
            return {};
        return m_roles[static_cast<std::size_t>(at)].Read(m_rows[static_cast<std::size_t>(index.row())]);
    }

    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        for (std::size_t i = 0; i < m_roles.size(); ++i)
            names.insert(Qt::UserRole + 1 + static_cast<int>(i), m_roles[i].Name);
        return names;
    }

    int Count() const override { return static_cast<int>(m_rows.size()); }
    const std::vector<T> &Rows() const { return m_rows; }
    const T &At(int row) const { return m_rows.at(static_cast<std::size_t>(row)); }

    void Reset(std::vector<T> rows)
    {
        const int before = Count();
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        if (before != Count())
            emit countChanged();
    }

    void Clear() { Reset({}); }

    void Insert(int row, T value)
    {
        beginInsertRows({}, row, row);
        m_rows.insert(m_rows.begin() + row, std::move(value));
        endInsertRows();
        emit countChanged();
    }

    void Append(T value) { Insert(Count(), std::move(value)); }

    void RemoveAt(int row)
    {
        beginRemoveRows({}, row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
        emit countChanged();
    }

    // Replaces one row in place; the view updates that row only.
    void Replace(int row, T value)
    {
        m_rows.at(static_cast<std::size_t>(row)) = std::move(value);
        const QModelIndex at = index(row);
        emit dataChanged(at, at);
    }

    // Changes one row through a function, then tells the view.
    template<typename F>
    void Update(int row, F change)
    {
        change(m_rows.at(static_cast<std::size_t>(row)));
        const QModelIndex at = index(row);
        emit dataChanged(at, at);
    }

    // The first row that satisfies the test, or -1.
    template<typename Test>
    int IndexOf(Test test) const
    {
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (test(m_rows[i]))
                return static_cast<int>(i);
        }
        return -1;
    }

private:
    std::vector<Role> m_roles;
    std::vector<T> m_rows;
};

} // namespace Tarnwick::Desktop
