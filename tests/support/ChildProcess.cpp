#include "support/ChildProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace Tarnwick::Testing {

namespace {

// Runs this test program, behind the launcher words when there are any.
::testing::AssertionResult RunChild(const QProcessEnvironment &environment, QStringList launcher,
                                    const QString &disabledTest)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QStringList command = std::move(launcher);
    command << QCoreApplication::applicationFilePath() << QStringLiteral("--gtest_filter=") + disabledTest
            << QStringLiteral("--gtest_also_run_disabled_tests");
    child.start(command.takeFirst(), command);
    if (!child.waitForFinished(60000))
        return ::testing::AssertionFailure() << "the child test did not finish";
    const QString output = QString::fromUtf8(child.readAll());
    if (child.exitCode() != 0 || !output.contains(QStringLiteral("[  PASSED  ] 1 test.")))
        return ::testing::AssertionFailure() << output.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult PassesWithoutSessionBus(const QString &disabledTest)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    return RunChild(environment, {}, disabledTest);
}

::testing::AssertionResult PassesInPrivateSessionBus(const QString &disabledTest)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return ::testing::AssertionFailure() << "no scratch folder";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = scratch.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QString::fromLatin1(name), folder);
    }
    return RunChild(environment, {QStringLiteral("dbus-run-session"), QStringLiteral("--")}, disabledTest);
}

} // namespace Tarnwick::Testing
