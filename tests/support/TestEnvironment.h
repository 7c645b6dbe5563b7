#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace Tarnwick::Testing {

// Gives every test a fresh, empty data folder (TarnwickPaths::AppDataFolder points into it).
class DataFolderPerTest : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo &) override;
    void OnTestEnd(const ::testing::TestInfo &) override;

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

// The current test's data folder.
QString DataFolder();

// Runs the event loop until the task ends (or the limit passes, which fails the test) and
// returns its result; failures of the task are rethrown.
template<typename T>
T Await(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(20));
void Await(QCoro::Task<void> task, std::chrono::milliseconds limit = std::chrono::seconds(20));

// Spins the event loop until the condition holds or the limit passes; answers the condition.
bool WaitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Lets queued work run: processes events a few times.
void Pump(int turns = 5);

namespace detail {
bool RunUntilDone(const std::function<bool()> &done, std::chrono::milliseconds limit);
}

template<typename T>
T Await(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    bool done = false;
    std::optional<T> result;
    std::exception_ptr failure;
    // The state goes in as parameters, not captures: the closure is a temporary that is gone
    // by the time the coroutine resumes, while the frame keeps its own copies of parameters.
    auto runner = [](QCoro::Task<T> t, bool &done, std::optional<T> &result,
                     std::exception_ptr &failure) -> QCoro::Task<void> {
        try {
            result.emplace(co_await std::move(t));
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    }(std::move(task), done, result, failure);
    if (!detail::RunUntilDone([&] { return done; }, limit)) {
        ADD_FAILURE() << "task did not finish in time";
        throw std::runtime_error("task did not finish in time");
    }
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

} // namespace Tarnwick::Testing
