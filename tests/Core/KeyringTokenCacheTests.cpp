#include "fakes/FakeIdentityProvider.h"
#include "fakes/TestCa.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Identity/AuthenticationFailedException.h"
#include "Tarnwick.Core/Identity/PersistentTokenCache.h"
#include "Tarnwick.Core/Identity/SignInService.h"
#include "Tarnwick.Core/Platform/ISecretStore.h"
#include "Tarnwick.Core/Platform/OsSecretStore.h"
#include "Tarnwick.Core/Platform/SecretServiceBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Tarnwick::Core;
using namespace Tarnwick::Testing;
using namespace std::chrono_literals;

namespace {

// Only against the throw-away keyring of scripts/test-session.sh, never a developer's own.
bool ThrowAwayKeyring()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
           QDir::cleanPath(runtime).startsWith(QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/'));
}

SignInServiceOptions Options(FakeIdentityProvider &idp, FakeBrowser &browser)
{
    SignInServiceOptions options;
    options.Cloud.AuthorityHost = idp.AuthorityHost();
    options.Http.trustedRoots = TestCa::TrustedRoots();
    options.Http.timeout = 10s;
    options.Launcher = browser.Launcher();
    return options; // no storage given: the token cache's own keyring item
}

QString RecordPath()
{
    return QDir(DataFolder()).filePath(QStringLiteral("account.json"));
}

} // namespace

TEST(KeyringTokenCache, TheRefreshTokenLivesInTheCachesOwnKeyringItemAndSurvivesARestart)
{
    if (!ThrowAwayKeyring())
        GTEST_SKIP() << "needs the throw-away keyring of scripts/test-session.sh";
    KeyringTokenCacheStorage item(QStringLiteral("tarnwick"));
    item.Clear();
    OsSecretStore secrets;
    secrets.Set(QStringLiteral("assistant-key:Anthropic"), QStringLiteral("kept"));

    FakeIdentityProvider idp;
    FakeBrowser browser;
    {
        SignInService first(RecordPath(), false, Options(idp, browser));
        Await(first.SignInAsync({}));
    }
    const auto blob = item.Read();
    ASSERT_TRUE(blob);
    EXPECT_TRUE(blob->contains(QByteArray::fromStdString(idp.CurrentRefreshToken())));
    QDirIterator files(DataFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("refresh-")) << file.fileName().toStdString();
    }

    {
        SignInService restarted(RecordPath(), false, Options(idp, browser));
        const auto credential = Await(restarted.GetCredentialAsync(SignInMode::Browser, {}));
        const AccessToken token =
            Await(credential->GetTokenAsync({{QStringLiteral("https://vault.azure.net/.default")}, {}}, {}));
        EXPECT_EQ(token.Token.toStdString(), idp.AccessTokens().back());
    }
    EXPECT_TRUE(item.Read()->contains(QByteArray::fromStdString(idp.CurrentRefreshToken())));
    // The saved secrets are another item, untouched by the sign-in.
    EXPECT_EQ(secrets.Get(QStringLiteral("assistant-key:Anthropic")), QStringLiteral("kept"));
    secrets.Remove(QStringLiteral("assistant-key:Anthropic"));
    item.Clear();
}

// Run by the test below in a child process without a session bus.
TEST(KeyringTokenCacheUnreachable, DISABLED_InChildProcess)
{
    FakeIdentityProvider idp;
    FakeBrowser browser;
    SignInService service(RecordPath(), false, Options(idp, browser));
    try {
        Await(service.SignInAsync({}));
        ADD_FAILURE() << "signed in without a Secret Service";
    } catch (const SecureStoreUnavailableException &e) {
        EXPECT_EQ(e.Message(), QString::fromLatin1(SecureStoreUnavailableException::Text));
        EXPECT_TRUE(SignInService::IsSecureStoreFailure(e.Inner()));
    }
    EXPECT_FALSE(QFile::exists(RecordPath()));
}

TEST(KeyringTokenCacheUnreachable, NoSessionBusMakesTheSignInFailWithSecureStoreUnavailable)
{
    EXPECT_TRUE(Tarnwick::Testing::PassesWithoutSessionBus(
        QStringLiteral("KeyringTokenCacheUnreachable.DISABLED_InChildProcess")));
}

// Run by the test below under a session bus of its own: starts a keyring, signs in, locks the
// keyring (nothing can unlock it: there is no display for its prompt), then asks for a token.
TEST(KeyringTokenCacheLocked, DISABLED_InChildProcess)
{
    QProcess keyring;
    keyring.start(QStringLiteral("gnome-keyring-daemon"),
                  {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    ASSERT_TRUE(keyring.waitForStarted());
    keyring.write("tarnwick-tests");
    keyring.closeWriteChannel();
    const auto ownedName = [] {
        QProcess ask;
        ask.start(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/"),
                                                QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                                                QStringLiteral("string:org.freedesktop.secrets")});
        return ask.waitForFinished() && ask.readAllStandardOutput().contains("true");
    };
    ASSERT_TRUE(WaitUntil(ownedName));

    FakeIdentityProvider idp;
    FakeBrowser browser;
    SignInService service(RecordPath(), false, Options(idp, browser));
    Await(service.SignInAsync({}));
    const auto credential = Await(service.GetCredentialAsync(SignInMode::Browser, {}));
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("dbus-send"),
                          {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                           QStringLiteral("--dest=org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                           QStringLiteral("array:objpath:/org/freedesktop/secrets/aliases/default")}),
        0);
    try {
        Await(credential->GetTokenAsync({{QStringLiteral("https://vault.azure.net/.default")}, {}}, {}), 30s);
        ADD_FAILURE() << "got a token from a locked keyring";
    } catch (const SecureStoreUnavailableException &e) {
        EXPECT_EQ(e.Message(), QString::fromLatin1(SecureStoreUnavailableException::Text));
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    EXPECT_EQ(idp.GrantCount("refresh_token"), 0);
    keyring.kill();
    keyring.waitForFinished();
}

TEST(KeyringTokenCacheLocked, ALockedKeyringGivesTheSecureStoresSentenceNotAnExpiredSignIn)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
        GTEST_SKIP() << "needs dbus-run-session and gnome-keyring-daemon";
    EXPECT_TRUE(Tarnwick::Testing::PassesInPrivateSessionBus(
        QStringLiteral("KeyringTokenCacheLocked.DISABLED_InChildProcess")));
}
