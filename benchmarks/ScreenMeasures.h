#pragma once

#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QQuickWindow>

#include <chrono>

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
    bool framed = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&framed] { framed = true; });
    window.update();
    Testing::WaitUntil([&framed] { return framed; }, std::chrono::seconds(10));
    QObject::disconnect(connection);
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

} // namespace Tarnwick::Benchmarks
