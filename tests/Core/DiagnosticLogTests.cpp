#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include <sys/stat.h>

using namespace Tarnwick::Core;

namespace {

class DiagnosticLogTest : public ::testing::Test
{
protected:
    void SetUp() override { m_folder = QDir(Tarnwick::Testing::DataFolder()).filePath(QStringLiteral("logs")); }
    void TearDown() override { DiagnosticLog::TurnOff(); }

    QString ReadAll(const QString &path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return QString::fromUtf8(file.readAll());
    }

    // Makes a file with the given age in minutes.
    void MakeFile(const QString &name, int ageMinutes)
    {
        QDir().mkpath(m_folder);
        const QString path = QDir(m_folder).filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        namespace fs = std::filesystem;
        fs::last_write_time(path.toStdString(), fs::file_time_type::clock::now() - std::chrono::minutes(ageMinutes));
    }

    QStringList Names(const QString &filter) { return QDir(m_folder).entryList({filter}, QDir::Files, QDir::Name); }

    QString m_folder;
};

} // namespace

TEST_F(DiagnosticLogTest, WritesHeaderAndScrubbedEntriesAndEndsWithTheTurnOffLine)
{
    EXPECT_FALSE(DiagnosticLog::IsOn());
    DiagnosticLog::Write(QStringLiteral("Azure"), QStringLiteral("while off"));
    const auto path = DiagnosticLog::TurnOn(m_folder);
    ASSERT_TRUE(path);
    EXPECT_TRUE(DiagnosticLog::IsOn());
    EXPECT_EQ(DiagnosticLog::TurnOn(QStringLiteral("/elsewhere")), path); // already on: same file, folder ignored
    DiagnosticLog::Write(QStringLiteral("SignIn"), QStringLiteral("Signed in.\nsecond line"));
    DiagnosticLog::TurnOff();
    EXPECT_FALSE(DiagnosticLog::IsOn());

    const QStringList lines = ReadAll(*path).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("Tarnwick diagnostics log for ") + QCoreApplication::applicationName() +
                            QStringLiteral(" " TARNWICK_VERSION));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral(R"(^Started \d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d\d:\d\d, process \d+$)"))
            .match(lines[1])
            .hasMatch())
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("System: ")));
    EXPECT_EQ(
        lines[3],
        QStringLiteral("Passwords, connection strings, tokens and row values are never written here. Times are UTC."));
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}Z \[SignIn\] Signed in\.$)"))
                    .match(lines[4])
                    .hasMatch())
        << lines[4].toStdString();
    EXPECT_EQ(lines[5], QStringLiteral("second line"));
    EXPECT_TRUE(lines[6].endsWith(QStringLiteral("Z [Log] Diagnostics turned off.")));
    EXPECT_FALSE(ReadAll(*path).contains(QStringLiteral("while off")));

    const QString name = QFileInfo(*path).fileName();
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^.+-\d{8}-\d{6}-\d{3}-\d+\.log$)")).match(name).hasMatch());
    EXPECT_TRUE(name.startsWith(DiagnosticLog::AppName() + QLatin1Char('-')));
}

TEST_F(DiagnosticLogTest, TurnOnThatCannotCreateTheFolderLeavesTheLogOff)
{
    MakeFile(QStringLiteral("blocker"), 0);
    EXPECT_FALSE(DiagnosticLog::TurnOn(QDir(m_folder).filePath(QStringLiteral("blocker/inner"))));
    EXPECT_FALSE(DiagnosticLog::IsOn());
}

TEST_F(DiagnosticLogTest, PrunesToTheNineNewestOfItsKindBeforeANewFile)
{
    const QString app = DiagnosticLog::AppName();
    for (int i = 0; i < 12; ++i)
        MakeFile(QStringLiteral("%1-old%2.log").arg(app).arg(i, 2, 10, QLatin1Char('0')), 100 - i);
    for (int i = 0; i < 3; ++i)
        MakeFile(QStringLiteral("crash-%1-x%2.log").arg(app).arg(i), 200);
    const auto path = DiagnosticLog::TurnOn(m_folder);
    ASSERT_TRUE(path);
    const QStringList logs = Names(app + QStringLiteral("-*.log"));
    EXPECT_EQ(logs.size(), 10);
    EXPECT_FALSE(logs.contains(app + QStringLiteral("-old02.log"))); // the three oldest went
    EXPECT_TRUE(logs.contains(app + QStringLiteral("-old03.log")));
    EXPECT_EQ(Names(QStringLiteral("crash-*.log")).size(), 3);
}

TEST_F(DiagnosticLogTest, PruneOrdersEqualTimesByNameGreaterFirst)
{
    for (const char *name : {"p-a.log", "p-b.log", "p-c.log"})
        MakeFile(QString::fromLatin1(name), 10);
    DiagnosticLog::Prune(m_folder, QStringLiteral("p-"), 2);
    EXPECT_EQ(Names(QStringLiteral("p-*.log")), (QStringList{QStringLiteral("p-b.log"), QStringLiteral("p-c.log")}));
    DiagnosticLog::Prune(m_folder, QStringLiteral("p-"), -1);
    EXPECT_TRUE(Names(QStringLiteral("p-*.log")).isEmpty());
}

TEST_F(DiagnosticLogTest, SaveCrashWritesNumberedFilesEvenWhileOff)
{
    const auto first = DiagnosticLog::SaveCrash(QStringLiteral("report one"), m_folder);
    const auto second = DiagnosticLog::SaveCrash(QStringLiteral("report two"), m_folder);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(ReadAll(*second), QStringLiteral("report two"));
    const QString name = QFileInfo(*second).fileName();
    EXPECT_TRUE(name.startsWith(QStringLiteral("crash-") + DiagnosticLog::AppName() + QLatin1Char('-')));
    const int counterFirst = QFileInfo(*first).completeBaseName().section(QLatin1Char('-'), -1).toInt();
    const int counterSecond = QFileInfo(*second).completeBaseName().section(QLatin1Char('-'), -1).toInt();
    EXPECT_EQ(counterSecond, counterFirst + 1);
}

TEST_F(DiagnosticLogTest, SaveCrashAlsoLogsTheReportWhenOn)
{
    const auto path = DiagnosticLog::TurnOn(m_folder);
    ASSERT_TRUE(DiagnosticLog::SaveCrash(QStringLiteral("the report"), m_folder));
    EXPECT_TRUE(ReadAll(*path).contains(QStringLiteral("Z [Crash] the report")));
}

TEST_F(DiagnosticLogTest, LogAndCrashFilesAndTheFoldersMadeForThemAreTheUsersOnly)
{
    const QString crashes = QDir(m_folder).filePath(QStringLiteral("more/crashes"));
    const mode_t oldMask = ::umask(022);
    const auto log = DiagnosticLog::TurnOn(m_folder);
    const auto crash = DiagnosticLog::SaveCrash(QStringLiteral("the report"), crashes);
    ::umask(oldMask);
    ASSERT_TRUE(log && crash);
    const auto mode = [](const QString &path) {
        struct stat info
        {
        };
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return info.st_mode & 0777;
    };
    EXPECT_EQ(mode(*log), 0600u);
    EXPECT_EQ(mode(*crash), 0600u);
    for (const QString &folder : {m_folder, QDir(m_folder).filePath(QStringLiteral("more")), crashes})
        EXPECT_EQ(mode(folder), 0700u) << folder.toStdString();
}

TEST(DiagnosticLogText, IsAskedForAcceptsOnlyTheFourWords)
{
    for (const char *yes : {" Yes ", "ON", "1", "true", "on"})
        EXPECT_TRUE(DiagnosticLog::IsAskedFor(QString::fromLatin1(yes))) << yes;
    for (const char *no : {"2", "", "enabled", "y"})
        EXPECT_FALSE(DiagnosticLog::IsAskedFor(QString::fromLatin1(no))) << no;
    EXPECT_FALSE(DiagnosticLog::IsAskedFor(std::nullopt));
}

TEST(DiagnosticLogText, DescribeListsEveryNestedFailure)
{
    try {
        try {
            try {
                throw std::invalid_argument("innermost");
            } catch (...) {
                std::throw_with_nested(std::logic_error("middle"));
            }
        } catch (...) {
            std::throw_with_nested(std::runtime_error("outer"));
        }
    } catch (const std::exception &e) {
        const QStringList lines = DiagnosticLog::Describe(e).split(QStringLiteral("\r\n"));
        // Each failure under its own type, not the library's wrapper that carries the inner one.
        EXPECT_EQ(lines, QStringList({QStringLiteral("std::runtime_error: outer"),
                                      QStringLiteral("  Inner: std::logic_error: middle"),
                                      QStringLiteral("  Inner: std::invalid_argument: innermost")}));
    }
}
