#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

namespace Tarnwick::KeyVault::Desktop {

// Deletes the objects a slice per turn of the event loop: thousands deleted in one turn would
// hold the window for a tenth of a second. An object that went meanwhile is skipped.
void DeleteInSlices(std::vector<QPointer<QObject>> objects, const QString &what);

// The rows a list showed before its newest result. A list view lays out the removal of the rows
// a reset took away later than a deferred delete would run, so they stay until the next result
// retires them in turn; then they go. Without this every run of a screen keeps its rows until
// the screen goes. A row that is still busy (a copy under way) waits for a later run.
template<typename Row>
class RetiredRows
{
public:
    using BusyFunction = std::function<bool(const Row &)>;

    explicit RetiredRows(QString what, BusyFunction busy = {}) : m_what(std::move(what)), m_busy(std::move(busy)) {}

    // `rows` are about to leave the list: the rows retired before them go now.
    void Retire(const std::vector<Row *> &rows)
    {
        std::vector<Row *> busy;
        std::vector<QPointer<QObject>> done;
        for (Row *row : m_rows) {
            if (m_busy && m_busy(*row))
                busy.push_back(row);
            else
                done.emplace_back(row);
        }
        m_rows = std::move(busy);
        if (!done.empty())
            DeleteInSlices(std::move(done), m_what);
        m_rows.insert(m_rows.end(), rows.begin(), rows.end());
    }

private:
    QString m_what;
    BusyFunction m_busy;
    std::vector<Row *> m_rows;
};

} // namespace Tarnwick::KeyVault::Desktop
