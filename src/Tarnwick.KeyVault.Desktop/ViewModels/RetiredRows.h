#pragma once

// QCoro first: moc cannot read a header that includes <coroutine> before QCoro's own.
#include <QCoro/QCoroTask>

#include "Tarnwick.Core/Async/Delay.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace Tarnwick::KeyVault::Desktop {

// The life of a result list's rows, for every screen that lists thousands: made a batch per turn
// of the event loop, shown, retired when the next result replaces them, then freed a slice per turn.

// Makes the rows of a result, `make(i)` for each i below `count` (a null answer makes no row), a
// batch of `perTurn` per turn of the event loop, so that the window keeps painting; then waits one
// more turn, as the list laying out the new rows is the next stretch of work. A run overtaken
// meanwhile (`current` false after a turn) frees the rows it made and answers none. The rows are
// children of `owner`: once it is gone they went with it.
template<typename Row, typename Owner, typename Current, typename Make>
QCoro::Task<std::optional<std::vector<Row *>>> MakeRowsAsync(QPointer<Owner> owner, std::size_t count,
                                                             std::size_t perTurn, Current current, Make make)
{
    std::vector<Row *> rows;
    bool overtaken = false;
    try {
        rows.reserve(count);
        for (std::size_t i = 0; i < count && !overtaken; ++i) {
            if (i > 0 && i % perTurn == 0) {
                co_await Core::Async::Delay(std::chrono::milliseconds(0));
                overtaken = !current();
            }
            if (Row *row = overtaken ? nullptr : make(i))
                rows.push_back(row);
        }
        if (!overtaken) {
            co_await Core::Async::Delay(std::chrono::milliseconds(0));
            overtaken = !current();
        }
    } catch (...) {
        if (owner)
            qDeleteAll(rows);
        throw;
    }
    std::optional<std::vector<Row *>> made;
    if (!overtaken)
        made = std::move(rows);
    else if (owner)
        qDeleteAll(rows);
    co_return made;
}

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
