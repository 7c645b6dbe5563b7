#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"
#include "Waiter.h"

#include "Tarnwick.Desktop/Crash/CrashHandler.h"
#include "Tarnwick.Desktop/Crash/CrashReport.h"
#include "Tarnwick.Desktop/Crash/DiagnosticsSwitch.h"
#include "Tarnwick.Desktop/Settings/SettingsStore.h"
#include "Tarnwick.Desktop/ViewModels/CrashViewModel.h"
#include "Tarnwick.Desktop/ViewModels/RelayCommand.h"

#include "Tarnwick.Core/Async/Delay.h"
#include "Tarnwick.Core/Async/Spawn.h"
#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Errors.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimeZone>
#include <QWindow>

#include <gtest/gtest.h>

#include <stdexcept>

#include <sys/stat.h>

using namespace Tarnwick::Desktop;
using Tarnwick::Core::DiagnosticLog;
using Tarnwick::Testing::DataFolder;
using Tarnwick::Testing::Pump;
using Tarnwick::Testing::ScopedEnvironment;
using Tarnwick::Testing::Waiter;
using Tarnwick::Testing::WaitUntil;

namespace {

const QString AppName = QStringLiteral("Tarnwick Key Vault");

QString Logs()
{
    return QDir(DataFolder()).filePath(QStringLiteral("logs"));
}

QStringList CrashFiles()
{
    return QDir(Logs()).entryList({QStringLiteral("crash-*.log")}, QDir::Files, QDir::Name);
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

struct Shown
{
    QWindow *owner;
    QString report;
    bool lastTime;
};

class CrashTest : public ::testing::Test
{
protected:
    void Attach(QWindow *owner)
    {
        CrashHandler::Hooks hooks;
        hooks.Owner = [owner] { return owner; };
        hooks.MainWindow = [this] { return main; };
        hooks.Show = [this](QWindow *over, QString report, bool lastTime) -> QCoro::Task<void> {
            shown.push_back({over, report, lastTime});
            co_await windowOpen.WaitAsync();
        };
        hooks.EndProcess = [this](std::exception_ptr) { ++ended; };
        CrashHandler::Attach(AppName, hooks);
    }

    void TearDown() override
    {
        windowOpen.Open();
        Pump();
        CrashHandler::Detach();
    }

    QWindow *main = nullptr;
    std::vector<Shown> shown;
    Waiter windowOpen;
    int ended = 0;
};

} // namespace

TEST(CrashReport, HasTheFixedLinesThenTheFailure)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("2.5.1.9"));
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7), QTimeZone(3600));
    const auto failure = std::make_exception_ptr(Tarnwick::Core::Error(QStringLiteral("Vault gone.")));

    const QStringList lines = CrashReport::Build(AppName, failure, when, true).split(QStringLiteral("\r\n"));
    QCoreApplication::setApplicationVersion(QString());

    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], QStringLiteral("Tarnwick Key Vault 2.5.1"));
    EXPECT_EQ(lines[1], QStringLiteral("When: 2026-03-04 05:06:07 +01:00"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("System: "))) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("), Qt 6.")));
    EXPECT_EQ(lines[3], QStringLiteral("Where: the screen's thread; the app kept going"));
    EXPECT_EQ(lines[4], QStringLiteral("Diagnostics log: off"));
    EXPECT_EQ(lines[5], QStringLiteral("Support: support@tarnwick.com"));
    EXPECT_EQ(lines[6], QString());
    EXPECT_EQ(lines[7], QStringLiteral("Tarnwick::Core::Error: Vault gone."));
    EXPECT_EQ(lines[8], QString());

    const auto log = DiagnosticLog::TurnOn();
    const QString withLog = CrashReport::Build(AppName, failure, when, false);
    DiagnosticLog::TurnOff();
    EXPECT_TRUE(withLog.contains(QStringLiteral("\r\nDiagnostics log: ") + *log + QStringLiteral("\r\n")));
    EXPECT_TRUE(withLog.contains(QStringLiteral("\r\nWhere: a background thread; the app had to close\r\n")));
}

TEST(CrashHandler, SaveWritesMarkerOnlyWhenTheProcessEnds)
{
    const auto failure = std::make_exception_ptr(std::runtime_error("broken"));
    CrashHandler::Save(AppName, failure, true);
    EXPECT_EQ(CrashFiles().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(CrashHandler::LastCrashFile()));

    const QString report = CrashHandler::Save(AppName, failure, false);
    ASSERT_EQ(CrashFiles().size(), 2);
    const QString marker = QString::fromUtf8(ReadBytes(CrashHandler::LastCrashFile()));
    EXPECT_TRUE(marker.startsWith(Logs() + QStringLiteral("/crash-")));
    EXPECT_EQ(QString::fromUtf8(ReadBytes(marker)), report);

    EXPECT_EQ(CrashHandler::TakeLastCrash(), report);
    EXPECT_FALSE(QFileInfo::exists(CrashHandler::LastCrashFile()));
    EXPECT_EQ(CrashHandler::TakeLastCrash(), std::nullopt); // offered once
}

TEST(CrashHandler, TheMarkerIsTheUsersOnlyAndNeverWrittenThroughALink)
{
    const auto failure = std::make_exception_ptr(std::runtime_error("broken"));
    const auto mode = [](const QString &path) {
        struct stat info
        {
        };
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return info.st_mode & 0777;
    };
    const mode_t oldMask = ::umask(022);
    CrashHandler::Save(AppName, failure, false);
    ::umask(oldMask);
    EXPECT_EQ(mode(CrashHandler::LastCrashFile()), 0600u);
    EXPECT_EQ(mode(Logs()), 0700u);

    // A link planted at the marker's name: the file it points to stays as it was.
    const QString elsewhere = QDir(Tarnwick::Testing::DataFolder()).filePath(QStringLiteral("elsewhere.txt"));
    WriteBytes(elsewhere, "untouched");
    QFile::remove(CrashHandler::LastCrashFile());
    ASSERT_TRUE(QFile::link(elsewhere, CrashHandler::LastCrashFile()));
    CrashHandler::Save(AppName, failure, false);
    EXPECT_EQ(ReadBytes(elsewhere), QByteArray("untouched"));
}

TEST(CrashHandler, TrustsOnlyAMarkerNamingACrashFileInTheLogsFolder)
{
    const QString outside = QDir(DataFolder()).filePath(QStringLiteral("private.txt"));
    WriteBytes(outside, "not a crash report");
    const QString inside = QDir(Logs()).filePath(QStringLiteral("crash-x-1.log"));
    WriteBytes(inside, QByteArray(CrashHandler::LastCrashReadLimit + 10, 'r'));
    const QString link = QDir(Logs()).filePath(QStringLiteral("crash-link.log"));
    ASSERT_TRUE(QFile::link(outside, link));
    const QString otherLog = QDir(Logs()).filePath(QStringLiteral("tarnwick-1.log"));
    WriteBytes(otherLog, "a diagnostics log");

    struct Case
    {
        const char *name;
        QString named;
        bool trusted;
    };
    const std::vector<Case> cases = {
        {"outside the logs folder", outside, false},
        {"climbing out of the logs folder", Logs() + QStringLiteral("/../private.txt"), false},
        {"link to a file elsewhere", link, false},
        {"not a crash file", otherLog, false},
        {"relative path", QStringLiteral("logs/crash-x-1.log"), false},
        {"missing crash file", QDir(Logs()).filePath(QStringLiteral("crash-gone.log")), false},
        {"crash file with blanks around", QStringLiteral("  ") + inside + QStringLiteral("\n"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(CrashHandler::LastCrashFile(), c.named.toUtf8());
        const auto report = CrashHandler::TakeLastCrash();
        EXPECT_EQ(report.has_value(), c.trusted);
        if (report) {
            EXPECT_EQ(report->size(), CrashHandler::LastCrashReadLimit);
        }
        EXPECT_FALSE(QFileInfo::exists(CrashHandler::LastCrashFile()));
    }
}

TEST_F(CrashTest, CommandFailureWithAWindowShowsOneCrashWindowAndGoesOn)
{
    QWindow window;
    windowOpen.Close();
    Attach(&window);
    RelayCommand failing([] { throw std::runtime_error("button broke"); });

    failing.Execute();
    failing.Execute(); // while the first crash window is open

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].owner, &window);
    EXPECT_FALSE(shown[0].lastTime);
    EXPECT_TRUE(shown[0].report.contains(QStringLiteral("Where: the screen's thread; the app kept going")));
    EXPECT_TRUE(shown[0].report.contains(QStringLiteral("std::runtime_error: button broke")));
    EXPECT_TRUE(CrashHandler::IsShowing());
    EXPECT_EQ(CrashFiles().size(), 2);
    EXPECT_FALSE(QFileInfo::exists(CrashHandler::LastCrashFile()));
    EXPECT_EQ(ended, 0);

    windowOpen.Open();
    EXPECT_TRUE(WaitUntil([] { return !CrashHandler::IsShowing(); }));
}

TEST_F(CrashTest, SpawnedFailureIsOnlyLoggedWhileAnAsyncCommandFailureShowsTheWindow)
{
    QWindow window;
    Attach(&window);
    const auto log = Tarnwick::Core::DiagnosticLog::TurnOn(Logs());
    ASSERT_TRUE(log);
    bool spawnedEnded = false;
    auto background = [&]() -> QCoro::Task<void> {
        co_await Tarnwick::Core::Async::Delay(std::chrono::milliseconds(1));
        spawnedEnded = true;
        throw std::runtime_error("spawned work broke");
    };
    Tarnwick::Core::Async::spawn(background(), QStringLiteral("Test work"));
    EXPECT_TRUE(WaitUntil([&] { return spawnedEnded; }));
    AsyncRelayCommand command(AsyncRelayCommand::Body([]() -> QCoro::Task<void> {
        co_await Tarnwick::Core::Async::Delay(std::chrono::milliseconds(5));
        throw std::runtime_error("async command broke");
    }));
    command.Execute();
    EXPECT_TRUE(WaitUntil([&] { return shown.size() == 1; }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].report.contains(QStringLiteral("async command broke")));
    Tarnwick::Core::DiagnosticLog::TurnOff();
    QFile file(*log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(
        text.contains(QStringLiteral("[Task] A background task failed: std::runtime_error: spawned work broke")))
        << text.toStdString();
    for (const auto &entry : shown)
        EXPECT_FALSE(entry.report.contains(QStringLiteral("spawned work broke")));
}

TEST_F(CrashTest, FailureWithNoWindowSavesMarkerAndEndsTheProcess)
{
    Attach(nullptr);
    RelayCommand failing([] { throw std::runtime_error("no window yet"); });
    failing.Execute();
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(shown.empty());
    const auto report = CrashHandler::TakeLastCrash();
    ASSERT_TRUE(report.has_value());
    EXPECT_TRUE(report->contains(QStringLiteral("Where: a background thread; the app had to close")));
}

TEST_F(CrashTest, LastCrashShowsOnceTheMainWindowOpens)
{
    const QString report = CrashHandler::Save(AppName, std::make_exception_ptr(std::runtime_error("last run")), false);
    QWindow window;
    main = &window;
    Attach(nullptr);
    Pump();
    EXPECT_TRUE(shown.empty()); // not open yet
    window.show();
    EXPECT_TRUE(WaitUntil([&] { return !shown.empty(); }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].owner, &window);
    EXPECT_TRUE(shown[0].lastTime);
    EXPECT_EQ(shown[0].report, report);
    EXPECT_FALSE(QFileInfo::exists(CrashHandler::LastCrashFile()));
    window.hide();
    window.show();
    Pump();
    EXPECT_EQ(shown.size(), 1u);
}

TEST(CrashViewModel, TextsForNowAndForLastTime)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.0.2"));
    CrashViewModel now(AppName, QStringLiteral("report"), false);
    CrashViewModel last(AppName, QStringLiteral("report"), true);
    QCoreApplication::setApplicationVersion(QString());

    EXPECT_EQ(now.Title(), AppName);
    EXPECT_EQ(now.Heading(), QStringLiteral("Tarnwick Key Vault hit a problem it did not expect"));
    EXPECT_EQ(last.Heading(), QStringLiteral("Tarnwick Key Vault closed unexpectedly last time"));
    EXPECT_EQ(now.Note(),
              QStringLiteral("You can keep working, but if something looks wrong, close the app and open it "
                             "again. To help us fix it, copy the details and send them to "
                             "support@tarnwick.com."));
    EXPECT_EQ(last.Note(), QStringLiteral("Here is what happened. To help us fix it, copy the details and send them to "
                                          "support@tarnwick.com."));
    EXPECT_EQ(now.EmailToolTip(), QStringLiteral("Write to support@tarnwick.com, then paste the details"));
    EXPECT_EQ(now.Details(), QStringLiteral("report"));
    now.markCopied();
    EXPECT_EQ(now.StatusText(), QStringLiteral("Copied."));
}

TEST(DiagnosticsSwitch, FollowsTheSettingUnlessTheEnvironmentAsks)
{
    SettingsStore store(QDir(DataFolder()).filePath(QStringLiteral("desktop.json")));
    DesktopSettings on;
    on.Diagnostics = true;
    store.SetCurrent(on);
    DiagnosticsSwitch::Follow(store, Logs());
    EXPECT_TRUE(DiagnosticLog::IsOn());

    ScopedEnvironment diagnostics("TARNWICK_DIAGNOSTICS", "Yes");
    store.Save(DesktopSettings{});
    EXPECT_TRUE(DiagnosticLog::IsOn());

    diagnostics.Unset();
    store.Save(DesktopSettings{});
    EXPECT_FALSE(DiagnosticLog::IsOn());
    store.Save(on);
    EXPECT_TRUE(DiagnosticLog::IsOn());
    DiagnosticLog::TurnOff();
}

#ifdef TARNWICK_CRASH_PROBE
namespace {

struct ProbeRun
{
    int exitCode = 0;
    QProcess::ExitStatus status = QProcess::NormalExit;
    QString output;
};

// The marker is named after the program that crashed.
QString ProbeMarker()
{
    return QDir(Logs()).filePath(QStringLiteral("last-crash-CrashProbe.txt"));
}

ProbeRun RunProbe(const QString &mode)
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("TARNWICK_DIAGNOSTICS"));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(TARNWICK_CRASH_PROBE), {mode, DataFolder()});
    EXPECT_TRUE(probe.waitForFinished(30000));
    return {probe.exitCode(), probe.exitStatus(), QString::fromUtf8(probe.readAllStandardOutput())};
}

} // namespace

TEST(CrashProbe, ThreadFailureEndsTheProcessAndShowsAtTheNextStart)
{
    const ProbeRun crashed = RunProbe(QStringLiteral("thread"));
    EXPECT_EQ(crashed.status, QProcess::CrashExit);
    const QString marker = QString::fromUtf8(ReadBytes(ProbeMarker()));
    ASSERT_EQ(CrashFiles().size(), 1);
    EXPECT_EQ(marker, QDir(Logs()).filePath(CrashFiles().first()));
    const QString report = QString::fromUtf8(ReadBytes(marker));
    EXPECT_TRUE(report.contains(QStringLiteral("Where: a background thread; the app had to close")));
    EXPECT_TRUE(report.contains(QStringLiteral("std::runtime_error: worker thread broke")));

    const ProbeRun next = RunProbe(QStringLiteral("next-start"));
    EXPECT_EQ(next.exitCode, 0) << next.output.toStdString();
    EXPECT_TRUE(next.output.contains(QStringLiteral("shown last-time over main")));
    EXPECT_TRUE(next.output.contains(QStringLiteral("std::runtime_error: worker thread broke")));
    EXPECT_FALSE(QFileInfo::exists(ProbeMarker()));
}

TEST(CrashProbe, ScreenFailureWithNoWindowSavesTwoReportsAndMarksTheLast)
{
    const ProbeRun crashed = RunProbe(QStringLiteral("no-window"));
    EXPECT_EQ(crashed.status, QProcess::CrashExit);
    ASSERT_EQ(CrashFiles().size(), 2);
    const QString marker = QString::fromUtf8(ReadBytes(ProbeMarker()));
    EXPECT_TRUE(marker.endsWith(QStringLiteral("-2.log"))) << marker.toStdString();
    EXPECT_TRUE(ReadBytes(marker).contains("std::runtime_error: menu action broke"));
}

TEST(CrashProbe, EventBackstopCatchesWhatAHandlerLetEscape)
{
    const ProbeRun run = RunProbe(QStringLiteral("event"));
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("shown now over main")));
    EXPECT_TRUE(run.output.contains(QStringLiteral("std::runtime_error: timer handler broke")));
    EXPECT_TRUE(run.output.contains(QStringLiteral("still running")));
    EXPECT_EQ(CrashFiles().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(ProbeMarker()));
}
#endif
