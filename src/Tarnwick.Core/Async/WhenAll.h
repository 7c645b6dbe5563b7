#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <vector>

namespace Tarnwick::Core::Async {

// Waits for every task (they are already running: QCoro tasks start when made) and only then
// fails with the first failure in the tasks' order, so nothing is left running behind a failure.
template<typename T>
QCoro::Task<std::vector<T>> WhenAll(std::vector<QCoro::Task<T>> tasks)
{
    std::vector<std::optional<T>> results(tasks.size());
    std::exception_ptr first;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        try {
            results[i].emplace(co_await std::move(tasks[i]));
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
    std::vector<T> values;
    values.reserve(results.size());
    for (auto &r : results)
        values.push_back(std::move(*r));
    co_return values;
}

inline QCoro::Task<void> WhenAll(std::vector<QCoro::Task<void>> tasks)
{
    std::exception_ptr first;
    for (auto &task : tasks) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

} // namespace Tarnwick::Core::Async
