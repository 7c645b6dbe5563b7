#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace Tarnwick::Core {

// The one diagnostics log of the process: off unless the settings or TARNWICK_DIAGNOSTICS turn
// it on; every text is scrubbed before it reaches the file. Also writes crash files. Callable
// from any thread.
class DiagnosticLog
{
public:
    static bool IsOn();

    // The path of the open log file, or none when it could not be opened. When already on,
    // returns the current path and ignores the folder.
    static std::optional<QString> TurnOn(const std::optional<QString> &folder = std::nullopt);
    static void TurnOff();

    static void Write(const QString &category, const QString &text);
    static void Error(const QString &category, const QString &doing, const std::exception &failure);
    static void Error(const QString &category, const QString &doing, const std::exception_ptr &failure);

    // The failure's own type, fully qualified (never the wrapper std::throw_with_nested adds).
    static QString TypeName(const std::exception &failure);
    // Type and message, each nested failure on its own "  Inner: " line; scrubbed.
    static QString Describe(const std::exception &failure);
    static QString Describe(const std::exception_ptr &failure);

    // Scrubs the report, logs it under "Crash" and writes it to a crash file of its own. Never
    // waits long for the log's lock: a crash may come while another thread holds it.
    static std::optional<QString> SaveCrash(const QString &report, const std::optional<QString> &folder = std::nullopt);

    // The path of the open log file, or none while the log is off; waits at most two seconds
    // for the log's lock (none then), as the crash report asks for it.
    static std::optional<QString> CurrentFile();

    static bool IsAskedFor(const std::optional<QString> &text);
    static QString AppName();

    // The four header lines of a new log file.
    static QStringList Header();

    // Deletes the files "<prefix>*.log" in the folder beyond the `keep` newest.
    static void Prune(const QString &folder, const QString &prefix, int keep);

    // The logs folder below the data folder.
    static QString DefaultFolder();
};

} // namespace Tarnwick::Core
