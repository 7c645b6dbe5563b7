#include "support/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

TEST(Program, TheApplicationRunsWithoutCoreDumps)
{
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &limit), 0);
    if (limit.rlim_max == 0)
        GTEST_SKIP() << "core dumps are already off for this process and its children";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.remove(QStringLiteral("TARNWICK_CORE_DUMPS"));
    environment.remove(QStringLiteral("TARNWICK_DIAGNOSTICS"));
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(TARNWICK_APP_PROGRAM), {});
    ASSERT_TRUE(app.waitForStarted());

    // The kernel's view of the running application: soft and hard core size limits both 0.
    const QString limits = QStringLiteral("/proc/%1/limits").arg(app.processId());
    const QRegularExpression noCores(QStringLiteral(R"(^Max core file size\s+0\s+0\s)"),
                                     QRegularExpression::MultilineOption);
    QString seen;
    const bool off = Tarnwick::Testing::WaitUntil([&] {
        QFile file(limits);
        seen = file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
        return noCores.match(seen).hasMatch();
    });
    EXPECT_TRUE(off) << seen.toStdString();
    EXPECT_EQ(app.state(), QProcess::Running);
    app.kill();
    app.waitForFinished();
}
