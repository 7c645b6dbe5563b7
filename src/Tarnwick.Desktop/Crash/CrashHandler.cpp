#include "CrashHandler.h"

#include "CrashReport.h"

#include "Tarnwick.Desktop/ViewModels/UiBoundary.h"

#include "Tarnwick.Core/Async/EventLoop.h"
#include "Tarnwick.Core/Async/Spawn.h"
#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Platform/PrivateFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace Tarnwick::Desktop {

namespace {

struct HandlerState
{
    std::mutex gate;
    QString appName;
    CrashHandler::Hooks hooks;
    std::terminate_handler previousTerminate = nullptr;
    bool attached = false;
};

HandlerState &State()
{
    static HandlerState state;
    return state;
}

QString AppName()
{
    auto &state = State();
    std::unique_lock lock(state.gate, std::try_to_lock);
    if (!lock.owns_lock() || state.appName.isEmpty())
        return QStringLiteral("Tarnwick Key Vault");
    return state.appName;
}

CrashHandler::Hooks CurrentHooks()
{
    auto &state = State();
    std::lock_guard lock(state.gate);
    return state.hooks;
}

bool g_showing = false; // UI thread only

[[noreturn]] void OnTerminate()
{
    static std::atomic<bool> entered{false};
    std::terminate_handler previous = nullptr;
    {
        auto &state = State();
        std::unique_lock lock(state.gate, std::try_to_lock);
        if (lock.owns_lock())
            previous = state.previousTerminate;
    }
    if (!entered.exchange(true)) {
        try {
            if (const std::exception_ptr failure = std::current_exception())
                CrashHandler::Save(AppName(), failure, false);
        } catch (...) {
            // Nothing more can be done on the way out.
        }
    }
    if (previous && previous != &OnTerminate)
        previous();
    std::abort();
}

void EndWith(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        std::terminate();
    }
}

} // namespace

void CrashHandler::Attach(const QString &appName, Hooks hooks)
{
    auto &state = State();
    {
        std::lock_guard lock(state.gate);
        state.appName = appName;
        state.hooks = std::move(hooks);
        if (!state.attached)
            state.previousTerminate = std::set_terminate(&OnTerminate);
        state.attached = true;
    }
    UiBoundary::SetHandler(&CrashHandler::OnScreenError);
    // A background task that nobody awaits is only logged, under "Task": no report, no window.
    Core::Async::SetUnobservedFailureHandler([](const QString &, std::exception_ptr failure) {
        Core::DiagnosticLog::Error(QStringLiteral("Task"), QStringLiteral("A background task"), failure);
    });
    Core::Async::Post(&CrashHandler::ShowLastCrashWhenOpen);
}

void CrashHandler::Detach()
{
    auto &state = State();
    {
        std::lock_guard lock(state.gate);
        if (state.attached)
            std::set_terminate(state.previousTerminate);
        state.attached = false;
        state.previousTerminate = nullptr;
        state.hooks = {};
        state.appName.clear();
    }
    UiBoundary::SetHandler({});
    Core::Async::SetUnobservedFailureHandler({});
}

QString CrashHandler::LastCrashFile(const std::optional<QString> &folder)
{
    return QDir(folder.value_or(Core::DiagnosticLog::DefaultFolder()))
        .filePath(QStringLiteral("last-crash-") + Core::DiagnosticLog::AppName() + QStringLiteral(".txt"));
}

QString CrashHandler::Save(const QString &appName, const std::exception_ptr &failure, bool keepsGoing,
                           const std::optional<QString> &folder)
{
    const QString report = CrashReport::Build(appName, failure, QDateTime::currentDateTime(), keepsGoing);
    const std::optional<QString> path = Core::DiagnosticLog::SaveCrash(report, folder);
    if (!keepsGoing && path)
        Core::PrivateFiles::Write(LastCrashFile(folder), path->toUtf8()); // a marker that cannot be written is ignored
    return report;
}

std::optional<QString> CrashHandler::TakeLastCrash(const std::optional<QString> &folder)
{
    const QString logs = folder.value_or(Core::DiagnosticLog::DefaultFolder());
    QFile marker(LastCrashFile(folder));
    if (!marker.exists() || !marker.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A real marker holds one path; anything longer is not ours.
    const QString named = QString::fromUtf8(marker.read(4096)).trimmed();
    marker.close();
    if (!marker.remove())
        return std::nullopt;

    const QFileInfo crash(named);
    const QString crashPath = crash.canonicalFilePath();
    const QString logsPath = QFileInfo(logs).canonicalFilePath();
    // Canonical paths resolve links, so a link inside the logs folder to a file elsewhere fails.
    if (named.isEmpty() || !crash.isAbsolute() || crashPath.isEmpty() || logsPath.isEmpty() ||
        QFileInfo(crashPath).absolutePath() != logsPath || !QFileInfo(crashPath).isFile() ||
        !crash.fileName().startsWith(QStringLiteral("crash-")) || !crash.fileName().endsWith(QStringLiteral(".log"))) {
        return std::nullopt;
    }
    QFile file(crashPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.read(LastCrashReadLimit));
}

QWindow *CrashHandler::Owner()
{
    const Hooks hooks = CurrentHooks();
    if (hooks.Owner)
        return hooks.Owner();
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if ((*it)->isVisible())
            return *it;
    }
    return hooks.MainWindow ? hooks.MainWindow() : nullptr;
}

bool CrashHandler::IsShowing()
{
    return g_showing;
}

QCoro::Task<void> CrashHandler::ShowAsync(QWindow *owner, QString report, bool lastTime)
{
    if (g_showing)
        co_return;
    const auto show = CurrentHooks().Show;
    if (!show)
        co_return;
    g_showing = true;
    try {
        co_await show(owner, std::move(report), lastTime);
    } catch (...) {
        Core::DiagnosticLog::Error(QStringLiteral("Crash"), QStringLiteral("Showing the crash window"),
                                   std::current_exception());
    }
    g_showing = false;
}

void CrashHandler::OnScreenError(std::exception_ptr failure)
{
    if (!failure)
        return;
    QWindow *owner = Owner();
    const QString report = Save(AppName(), failure, owner != nullptr);
    if (owner) {
        // Not awaited: the program goes on while the window shows.
        ShowAsync(owner, report, false);
        return;
    }
    const auto end = CurrentHooks().EndProcess;
    if (end)
        end(failure);
    else
        EndWith(failure);
}

void CrashHandler::ShowLastCrashWhenOpen()
{
    const auto mainWindow = CurrentHooks().MainWindow;
    QWindow *main = mainWindow ? mainWindow() : nullptr;
    if (!main)
        return;
    if (main->isVisible()) {
        ShowLastCrash(main);
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(main, &QWindow::visibleChanged, main, [main, connection](bool visible) {
        if (!visible)
            return;
        QObject::disconnect(*connection);
        ShowLastCrash(main);
    });
}

void CrashHandler::ShowLastCrash(QWindow *owner)
{
    if (auto report = TakeLastCrash())
        ShowAsync(owner, *report, true);
}

} // namespace Tarnwick::Desktop
