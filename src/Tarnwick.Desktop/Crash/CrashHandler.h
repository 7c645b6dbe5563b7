#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWindow>

#include <exception>
#include <functional>
#include <optional>

namespace Tarnwick::Desktop {

// Every failure that nothing else caught ends here. On the UI thread (commands, guarded
// connections, spawned tasks, the application's event backstop) it becomes a scrubbed crash
// report and, while a window is open, the crash window, and the program goes on. A failure
// that ends the process (an uncaught exception on any thread, a UI failure with no window)
// passes the terminate handler, which saves the report and the last-crash marker, shown at
// the next start.
class CrashHandler
{
public:
    struct Hooks
    {
        // Shows the crash window modal over the owner and ends when it closes. None: nothing shows.
        std::function<QCoro::Task<void>(QWindow *owner, QString report, bool lastTime)> Show;
        // The main window, once there is one: the owner when no window is visible, and the
        // window over which the last run's crash shows once it is open.
        std::function<QWindow *()> MainWindow;
        // Replaces the search for an owner window (tests).
        std::function<QWindow *()> Owner;
        // Ends the process for a UI failure with no window. Default: std::terminate with the
        // failure in flight, so the terminate handler saves the final report.
        std::function<void(std::exception_ptr)> EndProcess;
    };

    // Once at start-up, after the settings are loaded and before the diagnostics switch starts.
    // Installs the terminate handler and the UI and task boundaries, and posts the check for
    // the last run's crash.
    static void Attach(const QString &appName, Hooks hooks = {});
    // Removes everything Attach installed (tests).
    static void Detach();

    // Builds the report, writes the crash file and, for a failure that ends the process, the
    // marker naming it. Answers the report.
    static QString Save(const QString &appName, const std::exception_ptr &failure, bool keepsGoing,
                        const std::optional<QString> &folder = std::nullopt);

    // The report of the last crash that ended the process, once: the marker is deleted when
    // read. Only a crash file inside the logs folder counts, and at most 1 MiB of it is read,
    // so that no other program can have an arbitrary file shown and mailed.
    static std::optional<QString> TakeLastCrash(const std::optional<QString> &folder = std::nullopt);
    static QString LastCrashFile(const std::optional<QString> &folder = std::nullopt);

    // The last visible top-level window, else the main window, else none.
    static QWindow *Owner();

    // Shows the crash window unless one is showing already.
    static QCoro::Task<void> ShowAsync(QWindow *owner, QString report, bool lastTime);
    static bool IsShowing();

    // A failure that reached the UI thread's boundary.
    static void OnScreenError(std::exception_ptr failure);

    static constexpr qint64 LastCrashReadLimit = 1024 * 1024;

private:
    static void ShowLastCrashWhenOpen();
    static void ShowLastCrash(QWindow *owner);
};

} // namespace Tarnwick::Desktop
