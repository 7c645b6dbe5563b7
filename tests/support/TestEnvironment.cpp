#include "support/TestEnvironment.h"

#include "Tarnwick.Core/TarnwickPaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

namespace Tarnwick::Testing {

namespace {
QString g_dataFolder;
}

void DataFolderPerTest::OnTestStart(const ::testing::TestInfo &)
{
    m_folder = std::make_unique<QTemporaryDir>();
    g_dataFolder = QDir(m_folder->path()).filePath(QStringLiteral("Tarnwick"));
    Core::TarnwickPaths::SetAppDataFolderOverride(g_dataFolder);
}

void DataFolderPerTest::OnTestEnd(const ::testing::TestInfo &)
{
    Core::TarnwickPaths::SetAppDataFolderOverride(std::nullopt);
    m_folder.reset();
    g_dataFolder.clear();
}

QString DataFolder()
{
    return g_dataFolder;
}

bool detail::RunUntilDone(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit.count());
    // A short timer keeps the blocking wait waking up to test the condition.
    QTimer tick;
    tick.start(2);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void Await(QCoro::Task<void> task, std::chrono::milliseconds limit)
{
    bool done = false;
    std::exception_ptr failure;
    // State as parameters, not captures: the closure is gone once the coroutine suspends.
    auto runner = [](QCoro::Task<void> t, bool &done, std::exception_ptr &failure) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    }(std::move(task), done, failure);
    if (!detail::RunUntilDone([&] { return done; }, limit)) {
        ADD_FAILURE() << "task did not finish in time";
        throw std::runtime_error("task did not finish in time");
    }
    if (failure)
        std::rethrow_exception(failure);
}

bool WaitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    return detail::RunUntilDone(condition, limit);
}

void Pump(int turns)
{
    for (int i = 0; i < turns; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace Tarnwick::Testing
