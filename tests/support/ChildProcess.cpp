#include "support/ChildProcess.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace Tarnwick::Testing {

::testing::AssertionResult PassesWithoutSessionBus(const QString &disabledTest)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + disabledTest, QStringLiteral("--gtest_also_run_disabled_tests")});
    if (!child.waitForFinished(60000))
        return ::testing::AssertionFailure() << "the child test did not finish";
    const QString output = QString::fromUtf8(child.readAll());
    if (child.exitCode() != 0 || !output.contains(QStringLiteral("[  PASSED  ] 1 test.")))
        return ::testing::AssertionFailure() << output.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace Tarnwick::Testing
