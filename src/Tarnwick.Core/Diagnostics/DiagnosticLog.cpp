#include "DiagnosticLog.h"

#include "ProgramInfo.h"
#include "SecretScrubber.h"
#include "Tarnwick.Core/Platform/PrivateFiles.h"
#include "Tarnwick.Core/TarnwickPaths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cxxabi.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

extern char *program_invocation_short_name;

namespace Tarnwick::Core {

namespace {

struct LogState
{
    // Timed, so that the crash path can give up on a lock that a failing thread still holds.
    std::timed_mutex gate;
    std::FILE *writer = nullptr;
    QString path;
    std::atomic<bool> on{false};
    std::atomic<int> crashCounter{0};
};

LogState &State()
{
    static LogState state;
    return state;
}

void TurnOnFromEnvironmentOnce();

constexpr std::chrono::seconds CrashLockLimit(2);

const QLatin1StringView LineEnd("\n");

QString LocalStamp()
{
    return QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyyMMdd-HHmmss-zzz"));
}

QString EntryProgramName()
{
    QString name;
    if (QCoreApplication::instance())
        name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (name.isEmpty() && program_invocation_short_name)
        name = QString::fromLocal8Bit(program_invocation_short_name);
    return name;
}

void AppendDescription(QString &out, const std::exception &failure)
{
    out += DiagnosticLog::TypeName(failure) + QStringLiteral(": ") + QString::fromUtf8(failure.what());
    try {
        std::rethrow_if_nested(failure);
    } catch (const std::exception &inner) {
        out += QStringLiteral("\r\n  Inner: ");
        AppendDescription(out, inner);
    } catch (...) {
        out += QStringLiteral("\r\n  Inner: unknown failure");
    }
}

// Under the gate.
void Close(LogState &state)
{
    std::FILE *writer = state.writer;
    state.writer = nullptr;
    state.path.clear();
    state.on = false;
    if (writer) {
        std::fflush(writer);
        std::fclose(writer);
    }
}

// Under the gate. False when the line could not be written; the log is then closed.
bool WriteLine(LogState &state, const QString &line)
{
    if (!state.writer)
        return false;
    const QByteArray bytes = (line + LineEnd).toUtf8();
    if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), state.writer) !=
            static_cast<size_t>(bytes.size()) ||
        std::fflush(state.writer) != 0) {
        Close(state);
        return false;
    }
    return true;
}

std::optional<QString> TurnOnUnchecked(const std::optional<QString> &folder)
{
    auto &state = State();
    std::lock_guard lock(state.gate);
    if (state.writer)
        return state.path;
    const QString dir = folder.value_or(DiagnosticLog::DefaultFolder());
    if (!PrivateFiles::MakeFolder(dir))
        return std::nullopt;
    DiagnosticLog::Prune(dir, DiagnosticLog::AppName() + QLatin1Char('-'), 9);
    const QString path = QDir(dir).filePath(DiagnosticLog::AppName() + QLatin1Char('-') + LocalStamp() +
                                            QLatin1Char('-') + QString::number(::getpid()) + QStringLiteral(".log"));
    std::FILE *writer = PrivateFiles::Open(path, O_APPEND);
    if (!writer)
        return std::nullopt;
    std::setvbuf(writer, nullptr, _IOFBF, 4096);
    state.writer = writer;
    state.path = path;
    state.on = true;
    for (const QString &line : DiagnosticLog::Header()) {
        if (!WriteLine(state, line))
            return std::nullopt;
    }
    return path;
}

void TurnOnFromEnvironmentOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (DiagnosticLog::IsAskedFor(qEnvironmentVariableIsSet("TARNWICK_DIAGNOSTICS")
                                          ? std::optional<QString>(qEnvironmentVariable("TARNWICK_DIAGNOSTICS"))
                                          : std::nullopt))
            TurnOnUnchecked(std::nullopt);
    });
}

} // namespace

QString DiagnosticLog::DefaultFolder()
{
    return QDir(TarnwickPaths::AppDataFolder()).filePath(QStringLiteral("logs"));
}

bool DiagnosticLog::IsOn()
{
    TurnOnFromEnvironmentOnce();
    auto &state = State();
    std::lock_guard lock(state.gate);
    return state.writer != nullptr;
}

std::optional<QString> DiagnosticLog::TurnOn(const std::optional<QString> &folder)
{
    TurnOnFromEnvironmentOnce();
    return TurnOnUnchecked(folder);
}

void DiagnosticLog::TurnOff()
{
    TurnOnFromEnvironmentOnce();
    auto &state = State();
    if (!state.on)
        return;
    Write(QStringLiteral("Log"), QStringLiteral("Diagnostics turned off."));
    std::lock_guard lock(state.gate);
    Close(state);
}

void DiagnosticLog::Write(const QString &category, const QString &text)
{
    TurnOnFromEnvironmentOnce();
    auto &state = State();
    if (!state.on)
        return;
    const QString line =
        QLocale::c().toString(QDateTime::currentDateTimeUtc(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
        QStringLiteral("Z [") + category + QStringLiteral("] ") + SecretScrubber::Scrub(text);
    std::lock_guard lock(state.gate);
    WriteLine(state, line);
}

void DiagnosticLog::Error(const QString &category, const QString &doing, const std::exception &failure)
{
    if (!IsOn())
        return;
    Write(category, doing + QStringLiteral(" failed: ") + Describe(failure));
}

void DiagnosticLog::Error(const QString &category, const QString &doing, const std::exception_ptr &failure)
{
    if (!IsOn())
        return;
    Write(category, doing + QStringLiteral(" failed: ") + Describe(failure));
}

QString DiagnosticLog::TypeName(const std::exception &failure)
{
    const std::type_info &type = typeid(failure);
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                      std::free);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
    // std::throw_with_nested throws the library's own class derived from the failure's type;
    // the reader wants the failure's type.
    const QLatin1StringView wrapper("std::_Nested_exception<");
    while (name.startsWith(wrapper) && name.endsWith(QLatin1Char('>')))
        name = name.mid(wrapper.size(), name.size() - wrapper.size() - 1);
    return name;
}

QString DiagnosticLog::Describe(const std::exception &failure)
{
    QString text;
    AppendDescription(text, failure);
    return SecretScrubber::Scrub(text);
}

QString DiagnosticLog::Describe(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return Describe(e);
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

std::optional<QString> DiagnosticLog::SaveCrash(const QString &report, const std::optional<QString> &folder)
{
    TurnOnFromEnvironmentOnce();
    const QString scrubbed = SecretScrubber::Scrub(report);
    {
        auto &state = State();
        std::unique_lock lock(state.gate, std::defer_lock);
        if (state.on && lock.try_lock_for(CrashLockLimit)) {
            WriteLine(state, QLocale::c().toString(QDateTime::currentDateTimeUtc(),
                                                   QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
                                 QStringLiteral("Z [Crash] ") + scrubbed);
        }
    }
    const QString dir = folder.value_or(DefaultFolder());
    if (!PrivateFiles::MakeFolder(dir))
        return std::nullopt;
    const QString prefix = QStringLiteral("crash-") + AppName() + QLatin1Char('-');
    Prune(dir, prefix, 9);
    const int counter = ++State().crashCounter;
    const QString path = QDir(dir).filePath(prefix + LocalStamp() + QLatin1Char('-') + QString::number(::getpid()) +
                                            QLatin1Char('-') + QString::number(counter) + QStringLiteral(".log"));
    if (!PrivateFiles::Write(path, scrubbed.toUtf8()))
        return std::nullopt;
    return path;
}

std::optional<QString> DiagnosticLog::CurrentFile()
{
    TurnOnFromEnvironmentOnce();
    auto &state = State();
    std::unique_lock lock(state.gate, std::defer_lock);
    if (!lock.try_lock_for(CrashLockLimit) || !state.writer)
        return std::nullopt;
    return state.path;
}

bool DiagnosticLog::IsAskedFor(const std::optional<QString> &text)
{
    if (!text)
        return false;
    const QString t = text->trimmed();
    for (const char *word : {"1", "true", "yes", "on"}) {
        if (t.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString DiagnosticLog::AppName()
{
    const QString name = EntryProgramName();
    if (name.isEmpty())
        return QStringLiteral("tarnwick");
    QString out;
    out.reserve(name.size());
    for (const QChar c : name)
        out += (c.isLetter() || c.isDigit() || c == QLatin1Char('.')) ? c : QLatin1Char('_');
    return out;
}

QStringList DiagnosticLog::Header()
{
    const QString name = EntryProgramName();
    const QDateTime now = QDateTime::currentDateTime();
    return {
        QStringLiteral("Tarnwick diagnostics log for ") + (name.isEmpty() ? QStringLiteral("tarnwick") : name) +
            QLatin1Char(' ') + ProgramInfo::Version(),
        QStringLiteral("Started ") + ProgramInfo::LocalTimeWithOffset(now) + QStringLiteral(", process ") +
            QString::number(::getpid()),
        QStringLiteral("System: ") + ProgramInfo::System() + QStringLiteral(" (GCC ") + QStringLiteral(__VERSION__) +
            QLatin1Char(')'),
        QStringLiteral("Passwords, connection strings, tokens and row values are never written here. Times are UTC."),
    };
}

void DiagnosticLog::Prune(const QString &folder, const QString &prefix, int keep)
{
    namespace fs = std::filesystem;
    struct Entry
    {
        fs::path path;
        fs::file_time_type written;
        QString name;
    };
    std::vector<Entry> files;
    std::error_code ec;
    for (fs::directory_iterator it(QFile::encodeName(folder).toStdString(), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc))
            continue;
        const QString name = QFile::decodeName(QByteArray::fromStdString(it->path().filename().string()));
        if (!name.startsWith(prefix) || !name.endsWith(QStringLiteral(".log")))
            continue;
        const auto written = it->last_write_time(fileEc);
        if (fileEc)
            continue;
        files.push_back({it->path(), written, name});
    }
    std::sort(files.begin(), files.end(), [](const Entry &a, const Entry &b) {
        if (a.written != b.written)
            return a.written > b.written;
        return QString::compare(a.name, b.name, Qt::CaseSensitive) > 0;
    });
    const auto kept = static_cast<std::size_t>(std::max(keep, 0));
    for (std::size_t i = kept; i < files.size(); ++i) {
        std::error_code removeEc;
        fs::remove(files[i].path, removeEc); // a file that cannot be deleted is skipped
    }
}

} // namespace Tarnwick::Core
