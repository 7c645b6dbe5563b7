#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Async/AsyncGate.h"
#include "Tarnwick.Core/Async/Delay.h"
#include "Tarnwick.Core/Async/Spawn.h"
#include "Tarnwick.Core/Async/WhenAll.h"
#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Errors.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace Tarnwick::Core;
using namespace Tarnwick::Core::Async;
using Tarnwick::Testing::Await;
using Tarnwick::Testing::Pump;
using Tarnwick::Testing::WaitUntil;

namespace {

QCoro::Task<int> After(std::chrono::milliseconds wait, int value, std::vector<int> *ended = nullptr)
{
    co_await Delay(wait);
    if (ended)
        ended->push_back(value);
    co_return value;
}

QCoro::Task<int> FailAfter(std::chrono::milliseconds wait, std::string message, std::vector<int> *ended, int id)
{
    co_await Delay(wait);
    ended->push_back(id);
    throw std::runtime_error(message);
}

} // namespace

TEST(WhenAll, KeepsOrderOfResultsWhateverTheOrderOfEnds)
{
    std::vector<int> ended;
    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(After(30ms, 1, &ended));
    tasks.push_back(After(1ms, 2, &ended));
    tasks.push_back(After(15ms, 3, &ended));
    EXPECT_EQ(Await(WhenAll(std::move(tasks))), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ended, (std::vector<int>{2, 3, 1}));
}

TEST(WhenAll, FailsWithFirstFailureInOrderOnlyAfterEveryTaskEnded)
{
    std::vector<int> ended;
    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(After(40ms, 1, &ended));
    tasks.push_back(FailAfter(20ms, "second", &ended, 2));
    tasks.push_back(FailAfter(1ms, "third", &ended, 3));
    try {
        Await(WhenAll(std::move(tasks)));
        FAIL() << "expected a failure";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "second");
    }
    EXPECT_EQ(ended.size(), 3u); // nothing left running behind the failure
}

TEST(Delay, CancellationEndsTheWaitAtOnceWithOperationCanceled)
{
    std::stop_source source;
    const auto started = std::chrono::steady_clock::now();
    auto task = Delay(10s, source.get_token());
    Pump();
    source.request_stop();
    EXPECT_THROW(Await(std::move(task)), OperationCanceled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);

    std::stop_source already;
    already.request_stop();
    EXPECT_THROW(Await(Delay(1ms, already.get_token())), OperationCanceled);
}

TEST(Delay, WaitsBeyondTheTimersRangeAndNegativeWaitsEndWell)
{
    // 2^32 + 5 ms would reach Qt's timer as 5 ms, 2^31 + 1 s as a negative wait that never ends.
    for (const auto wait :
         {std::chrono::milliseconds((qint64(1) << 32) + 5), std::chrono::milliseconds((qint64(1) << 31) + 1000)}) {
        SCOPED_TRACE(wait.count());
        std::stop_source source;
        bool ended = false;
        auto task = [](std::chrono::milliseconds wait, std::stop_token stop, bool *ended) -> QCoro::Task<void> {
            co_await Delay(wait, stop);
            *ended = true;
        }(wait, source.get_token(), &ended);
        const auto until = std::chrono::steady_clock::now() + 100ms;
        while (std::chrono::steady_clock::now() < until)
            Pump();
        EXPECT_FALSE(ended);
        source.request_stop();
        EXPECT_THROW(Await(std::move(task)), OperationCanceled);
    }

    const auto started = std::chrono::steady_clock::now();
    Await(Delay(-5ms));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST(AsyncGate, ServesWaitersFirstInFirstOutThroughTheEventLoop)
{
    AsyncGate gate(2);
    std::vector<int> order;
    int running = 0;
    int highWater = 0;
    auto worker = [&](int id) -> QCoro::Task<void> {
        auto slot = co_await gate.WaitAsync();
        ++running;
        highWater = std::max(highWater, running);
        order.push_back(id);
        co_await Delay(5ms);
        --running;
    };
    std::vector<QCoro::Task<void>> tasks;
    for (int i = 0; i < 6; ++i)
        tasks.push_back(worker(i));
    Await(WhenAll(std::move(tasks)));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(highWater, 2);
    EXPECT_EQ(gate.Available(), 2);
}

TEST(AsyncGate, ReleaseNeverResumesAWaiterInline)
{
    AsyncLock lock;
    bool secondHasSlot = false;
    auto first = Await(lock.WaitAsync());
    auto takeSlot = [&]() -> QCoro::Task<void> {
        auto slot = co_await lock.WaitAsync();
        secondHasSlot = true;
    };
    auto second = takeSlot();
    first.Release();
    EXPECT_FALSE(secondHasSlot); // resumed on a later turn of the event loop
    EXPECT_TRUE(WaitUntil([&] { return secondHasSlot; }));
    Await(std::move(second));
    EXPECT_EQ(lock.Available(), 1);
}

TEST(AsyncGate, CancelledWaiterLeavesTheQueueAndTheSlotGoesToTheNext)
{
    AsyncLock lock;
    auto held = Await(lock.WaitAsync());
    std::stop_source cancel;
    auto cancelled = lock.WaitAsync(cancel.get_token());
    bool thirdRan = false;
    auto takeSlot = [&]() -> QCoro::Task<void> {
        auto slot = co_await lock.WaitAsync();
        thirdRan = true;
    };
    auto third = takeSlot();
    EXPECT_EQ(lock.Waiting(), 2);
    cancel.request_stop();
    EXPECT_EQ(lock.Waiting(), 1);
    EXPECT_THROW(Await(std::move(cancelled)), OperationCanceled);
    held.Release();
    Await(std::move(third));
    EXPECT_TRUE(thirdRan);
    EXPECT_EQ(lock.Available(), 1);
}

TEST(AsyncGate, SlotIsReleasedWhenTheHolderFails)
{
    AsyncLock lock;
    auto failing = [&]() -> QCoro::Task<void> {
        auto slot = co_await lock.WaitAsync();
        co_await Delay(1ms);
        throw std::runtime_error("boom");
    };
    EXPECT_THROW(Await(failing()), std::runtime_error);
    EXPECT_EQ(lock.Available(), 1);
}

TEST(Spawn, LogsAnEscapedFailureUnderTaskAndIgnoresCancellation)
{
    const QString folder = QDir(Tarnwick::Testing::DataFolder()).filePath(QStringLiteral("logs"));
    const auto path = DiagnosticLog::TurnOn(folder);
    ASSERT_TRUE(path.has_value());
    bool cancelledEnded = false;
    spawn(
        []() -> QCoro::Task<void> {
            co_await Delay(1ms);
            throw std::runtime_error("background boom");
        }(),
        QStringLiteral("Loading the photo"));
    auto cancelled = [&]() -> QCoro::Task<void> {
        co_await Delay(1ms);
        cancelledEnded = true;
        throw OperationCanceled();
    };
    spawn(cancelled());
    EXPECT_TRUE(WaitUntil([&] { return cancelledEnded; }));
    Pump(20);
    DiagnosticLog::TurnOff();
    QFile file(*path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("[Task] Loading the photo failed: std::runtime_error: background boom")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("canceled")));
}
