// Ends its process the ways the crash handling has to survive, so tests can look at what is
// left behind. Usage: CrashProbe <thread|no-window|event|next-start> <data folder>
#include "Tarnwick.Desktop/Crash/CrashHandler.h"
#include "Tarnwick.Desktop/Crash/DesktopApplication.h"
#include "Tarnwick.Desktop/ViewModels/RelayCommand.h"

#include "Tarnwick.Core/Async/EventLoop.h"
#include "Tarnwick.Core/TarnwickPaths.h"

#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <stdexcept>
#include <thread>

using namespace Tarnwick::Desktop;

namespace {

CrashHandler::Hooks PrintingHooks(QWindow *main)
{
    CrashHandler::Hooks hooks;
    hooks.MainWindow = [main] { return main; };
    hooks.Show = [main](QWindow *owner, QString report, bool lastTime) -> QCoro::Task<void> {
        std::printf("shown %s over %s\n%s\n", lastTime ? "last-time" : "now", owner == main ? "main" : "other",
                    report.toUtf8().constData());
        std::fflush(stdout);
        co_return;
    };
    return hooks;
}

} // namespace

int main(int argc, char **argv)
{
    DesktopApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    Tarnwick::Core::TarnwickPaths::SetAppDataFolderOverride(QString::fromLocal8Bit(argv[2]));
    QWindow main;

    if (mode == QLatin1String("thread")) {
        CrashHandler::Attach(QStringLiteral("Crash Probe"), PrintingHooks(&main));
        std::thread([] { throw std::runtime_error("worker thread broke"); }).join();
        return 0;
    }
    if (mode == QLatin1String("no-window")) {
        CrashHandler::Attach(QStringLiteral("Crash Probe"));
        RelayCommand failing([] { throw std::runtime_error("menu action broke"); });
        Tarnwick::Core::Async::Post([&failing] { failing.Execute(); });
        return app.exec();
    }
    if (mode == QLatin1String("event")) {
        CrashHandler::Attach(QStringLiteral("Crash Probe"), PrintingHooks(&main));
        main.show();
        QTimer::singleShot(0, [] { throw std::runtime_error("timer handler broke"); });
        QTimer::singleShot(100, [&app] {
            std::printf("still running\n");
            app.quit();
        });
        return app.exec();
    }
    if (mode == QLatin1String("next-start")) {
        CrashHandler::Attach(QStringLiteral("Crash Probe"), PrintingHooks(&main));
        QTimer::singleShot(20, [&main] { main.show(); });
        QTimer::singleShot(500, [&app] { app.quit(); });
        return app.exec();
    }
    return 2;
}
