#include "support/TestEnvironment.h"

#include "Tarnwick.Desktop/Settings/SettingsStore.h"
#include "Tarnwick.Core/StoreFile.h"
#include "Tarnwick.Desktop/Settings/ThemeSwitcher.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Tarnwick::Desktop;
using Tarnwick::Testing::DataFolder;

namespace {

QString SettingsPath()
{
    return QDir(DataFolder()).filePath(QStringLiteral("desktop.json"));
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Files()
{
    return QDir(DataFolder()).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(SettingsStore, MissingFileGivesDefaultsAndWritesNothing)
{
    SettingsStore store(SettingsPath());
    EXPECT_EQ(store.Load(), DesktopSettings{});
    EXPECT_FALSE(QFileInfo::exists(DataFolder()));
    EXPECT_EQ(DesktopSettings{}.ToString(),
              QStringLiteral("DesktopSettings { TenantId = , RulesFile = , UseAzureCli = False, Theme = System, "
                             "Diagnostics = False }"));
}

TEST(SettingsStore, ReadsValidFilesAndSetsDamagedOnesAside)
{
    struct Case
    {
        const char *name;
        QByteArray text;
        bool damaged;
        DesktopSettings expected;
    };
    DesktopSettings full{QStringLiteral("t1"), QStringLiteral("/r/tarnwick.json"), true, ThemeChoice::Dark, true};
    DesktopSettings dark;
    dark.Theme = ThemeChoice::Dark;
    DesktopSettings seven;
    seven.Theme = static_cast<ThemeChoice>(7);
    DesktopSettings empty;
    empty.TenantId = QString();
    const std::vector<Case> cases = {
        {"all keys",
         R"({"tenantId":"t1","rulesFile":"/r/tarnwick.json","useAzureCli":true,"theme":"Dark","diagnostics":true})",
         false, full},
        {"byte-order mark", "\xEF\xBB\xBF{\"theme\":\"Dark\"}", false, dark},
        {"null document", "null", false, {}},
        {"theme as number", R"({"theme":2})", false, dark},
        {"theme outside the three", R"({"theme":7})", false, seven},
        {"theme name in another case", R"({"theme":"dark"})", false, dark},
        {"extra and missing keys", R"({"other":[1,2],"TenantId":"ignored"})", false, {}},
        {"empty tenant differs from null", R"({"tenantId":""})", false, empty},
        {"null texts", R"({"tenantId":null,"rulesFile":null})", false, {}},
        {"unknown theme name", R"({"theme":"Blue"})", true, {}},
        {"string for a flag", R"({"useAzureCli":"true"})", true, {}},
        {"null for a flag", R"({"diagnostics":null})", true, {}},
        {"number for a text", R"({"tenantId":5})", true, {}},
        {"fractional theme", R"({"theme":1.5})", true, {}},
        {"trailing comma", R"({"theme":"Dark",})", true, {}},
        {"comment", "{/* c */\"theme\":\"Dark\"}", true, {}},
        {"not an object", "[1]", true, {}},
        {"empty file", "", true, {}},
        {"truncated", R"({"tenantId":"t)", true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(SettingsPath() + QStringLiteral(".damaged"));
        WriteBytes(SettingsPath(), c.text);
        SettingsStore store(SettingsPath());
        EXPECT_EQ(store.Load().ToString(), c.expected.ToString());
        EXPECT_EQ(QFileInfo::exists(SettingsPath() + QStringLiteral(".damaged")), c.damaged);
        if (c.damaged) {
            EXPECT_EQ(ReadBytes(SettingsPath() + QStringLiteral(".damaged")), c.text);
        }
        EXPECT_EQ(ReadBytes(SettingsPath()), c.text); // the file itself stays until a save
    }
}

TEST(SettingsStore, SaveWritesTheFiveKeysInOrderAndAnnouncesEverySave)
{
    WriteBytes(SettingsPath(), R"({"theme":2,"extra":true})");
    SettingsStore store(SettingsPath());
    store.SetCurrent(store.Load());
    QSignalSpy changed(&store, &SettingsStore::changed);

    DesktopSettings settings = store.Current();
    settings.RulesFile = QStringLiteral("/home/zoë/rules \"x\".json");
    store.Save(settings);
    store.Save(settings);

    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(store.Current(), settings);
    EXPECT_EQ(ReadBytes(SettingsPath()), QByteArray("{\n"
                                                    "  \"tenantId\": null,\n"
                                                    "  \"rulesFile\": \"/home/zoë/rules \\\"x\\\".json\",\n"
                                                    "  \"useAzureCli\": false,\n"
                                                    "  \"theme\": \"Dark\",\n"
                                                    "  \"diagnostics\": false\n"
                                                    "}"));
    EXPECT_EQ(store.Load(), settings);

    DesktopSettings odd;
    odd.Theme = static_cast<ThemeChoice>(-3);
    store.Save(odd);
    EXPECT_TRUE(ReadBytes(SettingsPath()).contains("\"theme\": -3,"));
    EXPECT_EQ(store.Load().Theme, static_cast<ThemeChoice>(-3));
    EXPECT_EQ(Files(), QStringList{QStringLiteral("desktop.json")});
}

TEST(SettingsStore, FailedSaveChangesNothingAndLeavesNoTemporaryFile)
{
    // A folder in the target's place makes the final move fail, whoever runs the test.
    const QString path = QDir(DataFolder()).filePath(QStringLiteral("blocked.json"));
    ASSERT_TRUE(QDir().mkpath(QDir(path).filePath(QStringLiteral("inside"))));
    SettingsStore store(path);
    QSignalSpy changed(&store, &SettingsStore::changed);

    DesktopSettings dark;
    dark.Theme = ThemeChoice::Dark;
    try {
        store.Save(dark);
        ADD_FAILURE() << "the save should fail";
    } catch (const Tarnwick::Core::FileAccessException &failure) {
        EXPECT_TRUE(failure.Message().startsWith(QStringLiteral("Could not write '"))) << failure.what();
    }

    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(store.Current(), DesktopSettings{});
    EXPECT_TRUE(Files().isEmpty());
}

TEST(SettingsStore, UnreadableFileAtStartGivesDefaultsAndStaysUntouched)
{
    const QString path = QDir(DataFolder()).filePath(QStringLiteral("desktop.json"));
    ASSERT_TRUE(QDir().mkpath(path)); // exists, but cannot be read as a file
    const auto log = Tarnwick::Core::DiagnosticLog::TurnOn();
    SettingsStore store(path);

    EXPECT_THROW(store.Load(), SettingsReadException);
    EXPECT_EQ(store.LoadAtStart(), DesktopSettings{});
    Tarnwick::Core::DiagnosticLog::TurnOff();

    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".damaged")));
    ASSERT_TRUE(log.has_value());
    EXPECT_TRUE(ReadBytes(*log).contains("[Log] The settings file cannot be read, so the defaults are used"));
}

TEST(StoreFile, WriteCreatesTheFolderAndReplacesTheTarget)
{
    const QString path = QDir(DataFolder()).filePath(QStringLiteral("deep/er/assistant-dock.txt"));
    Tarnwick::Core::StoreFile::Write(path, QStringLiteral("320"));
    Tarnwick::Core::StoreFile::Write(path, QStringLiteral("€40"));
    EXPECT_EQ(ReadBytes(path), QByteArray("\xE2\x82\xAC"
                                          "40")); // no byte-order mark
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{QStringLiteral("assistant-dock.txt")});
}

TEST(ThemeSwitcher, FollowsTheStoredTheme)
{
    EXPECT_EQ(ThemeSwitcher::ToVariant(ThemeChoice::Light), ThemeSwitcher::Variant::Light);
    EXPECT_EQ(ThemeSwitcher::ToVariant(ThemeChoice::Dark), ThemeSwitcher::Variant::Dark);
    EXPECT_EQ(ThemeSwitcher::ToVariant(ThemeChoice::System), ThemeSwitcher::Variant::Default);
    EXPECT_EQ(ThemeSwitcher::ToVariant(static_cast<ThemeChoice>(7)), ThemeSwitcher::Variant::Default);

    SettingsStore store(SettingsPath());
    DesktopSettings light;
    light.Theme = ThemeChoice::Light;
    store.SetCurrent(light);
    ThemeSwitcher switcher;
    switcher.Follow(store);
    EXPECT_EQ(switcher.CurrentVariant(), ThemeSwitcher::Variant::Light);
    EXPECT_FALSE(switcher.IsDark());

    DesktopSettings dark;
    dark.Theme = ThemeChoice::Dark;
    store.Save(dark);
    EXPECT_EQ(switcher.CurrentVariant(), ThemeSwitcher::Variant::Dark);
    EXPECT_TRUE(switcher.IsDark());
}
