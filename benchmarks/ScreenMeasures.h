#pragma once

#include "support/TestEnvironment.h"
#include "support/ViewHost.h"

#include <QElapsedTimer>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Tarnwick::Benchmarks {

// The process's resident memory in MB, read from /proc; -1 where it cannot be read.
inline double ResidentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return -1;
}

// Runs the event loop until the window has shown a new frame; answers the clock's reading then, in ms.
inline double UntilFramed(QQuickWindow &window, const QElapsedTimer &clock)
{
    Testing::NextFrame(window);
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Times of typing a filter one keystroke at a time and deleting it again: the filter's own work,
// and until the window has shown the keystroke's frame.
struct Keystrokes
{
    std::vector<QString> texts;
    std::vector<double> only;
    std::vector<double> framed;
};

inline Keystrokes TypeAndDelete(QQuickWindow &window, const QString &typed,
                                const std::function<void(const QString &)> &setFilter)
{
    Keystrokes keys;
    for (qsizetype i = 1; i <= typed.size(); ++i)
        keys.texts.push_back(typed.left(i));
    for (qsizetype i = typed.size() - 1; i >= 0; --i)
        keys.texts.push_back(typed.left(i));
    for (const QString &text : keys.texts) {
        QElapsedTimer clock;
        clock.start();
        setFilter(text);
        keys.only.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        keys.framed.push_back(UntilFramed(window, clock));
    }
    return keys;
}

// One line of times: their median and their worst.
inline void ReportTimes(const char *what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("%-44s median %7.2f ms   max %7.2f ms   (%zu)\n", what, values[values.size() / 2], values.back(),
                values.size());
}

// One of the application's views over its view model, filling the application's window at
// 1280x780, shown offscreen as the screen benchmarks measure it. `viewFile` is a file of the
// application's Views folder; empty (with the reason printed) when the view cannot be made.
inline std::optional<Testing::HostedView> HostView(QQmlEngine &engine, const QString &viewFile, QObject *viewModel)
{
    Testing::HostedView hosted = Testing::HostView(
        engine, QUrl(QStringLiteral("qrc:/qt/qml/Tarnwick/KeyVault/Desktop/")), QStringLiteral("Views/") + viewFile,
        {{QStringLiteral("viewModel"), QVariant::fromValue(viewModel)}}, QSize(1280, 780));
    if (!hosted.view) {
        std::fprintf(stderr, "%s\n", qPrintable(hosted.error));
        return std::nullopt;
    }
    hosted.window->show();
    Testing::Pump();
    return hosted;
}

} // namespace Tarnwick::Benchmarks
