#include "Tarnwick.Core/TarnwickPaths.h"

#include "support/ScopedEnvironment.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Tarnwick::Core;
using Tarnwick::Testing::ScopedEnvironment;

TEST(TarnwickPaths, FollowsXdgDataHomeAndCreatesNothing)
{
    TarnwickPaths::SetAppDataFolderOverride(std::nullopt);
    ScopedEnvironment dataHome("XDG_DATA_HOME", "/nonexistent/data");
    EXPECT_EQ(TarnwickPaths::AppDataFolder(), QStringLiteral("/nonexistent/data/Tarnwick"));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/nonexistent/data")));
    dataHome.Set("relative/ignored");
    EXPECT_EQ(TarnwickPaths::AppDataFolder(), QDir::homePath() + QStringLiteral("/.local/share/Tarnwick"));
    dataHome.Unset();
    EXPECT_EQ(TarnwickPaths::AppDataFolder(), QDir::homePath() + QStringLiteral("/.local/share/Tarnwick"));
}

TEST(TarnwickLinks, HelpAndSupportMail)
{
    EXPECT_EQ(TarnwickLinks::Help(QStringLiteral(" keyvault ")), TarnwickLinks::Help(QStringLiteral("keyvault")));
    EXPECT_TRUE(TarnwickLinks::Help(QStringLiteral("keyvault")).endsWith(QStringLiteral("/help/keyvault")));
    EXPECT_TRUE(TarnwickLinks::Help(QStringLiteral("x")).startsWith(QStringLiteral("https://")));

    const QString bare = TarnwickLinks::SupportMail(std::nullopt);
    EXPECT_TRUE(bare.startsWith(QStringLiteral("mailto:")));
    EXPECT_FALSE(bare.contains(QLatin1Char('?')));
    EXPECT_EQ(TarnwickLinks::SupportMail(QStringLiteral("   ")), bare);
    EXPECT_EQ(TarnwickLinks::SupportMail(QStringLiteral(" A b&c é~ ")),
              bare + QStringLiteral("?subject=A%20b%26c%20%C3%A9~"));
}
