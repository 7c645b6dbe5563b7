#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Identity/AuthenticationFailedException.h"
#include "Tarnwick.Core/Identity/AzureCliCredential.h"
#include "Tarnwick.Core/Identity/SignInService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace Tarnwick::Core;
using namespace std::chrono_literals;
using Tarnwick::Testing::Await;

namespace {

const QString Vault = QStringLiteral("https://vault.azure.net/.default");

// A fake "az" first on PATH: a shell script the test writes, which notes its arguments (one line
// per run) and then does what the test says.
class AzureCliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_folder.path()) + ':' + m_oldPath);
    }
    void TearDown() override { qputenv("PATH", m_oldPath); }

    void FakeAz(const QString &body)
    {
        const QString path = m_folder.filePath(QStringLiteral("az"));
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + QFile::encodeName(ArgsFile()) + "'\n" + body.toUtf8() +
                     "\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString ArgsFile() const { return m_folder.filePath(QStringLiteral("args.txt")); }

    QStringList Runs() const
    {
        QFile file(ArgsFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static QString Answer(const QString &json)
    {
        return QStringLiteral("cat <<'JSON'\n") + json + QStringLiteral("\nJSON");
    }

    // The failure's message, or a note that there was none.
    QString FailureOf(AzureCliCredential &credential, TokenRequestContext context)
    {
        try {
            Await(credential.GetTokenAsync(std::move(context), {}));
        } catch (const AuthenticationFailedException &e) {
            return e.Message();
        }
        return QStringLiteral("(no failure)");
    }

    QTemporaryDir m_folder;
    QByteArray m_oldPath;
};

} // namespace

TEST_F(AzureCliTest, ReadsTheTokenAndItsExpiryFromEitherField)
{
    struct Case
    {
        const char *name;
        QString json;
        QDateTime expiry;
    };
    const QDateTime utc(QDate(2030, 1, 1), QTime(12, 0), Qt::UTC);
    const std::vector<Case> cases = {
        {"seconds",
         QStringLiteral(
             R"({"accessToken":"cli-1","expiresOn":"1999-01-01 00:00:00.000000","expires_on":1893499200,"tokenType":"Bearer"})"),
         utc},
        {"seconds as text", QStringLiteral(R"({"accessToken":"cli-1","expires_on":"1893499200"})"), utc},
        {"local time only", QStringLiteral(R"({"accessToken":"cli-1","expiresOn":"2030-01-01 12:00:00.123456"})"),
         QDateTime(QDate(2030, 1, 1), QTime(12, 0), Qt::LocalTime).toUTC()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeAz(Answer(c.json));
        AzureCliCredential credential;
        const AccessToken token = Await(credential.GetTokenAsync({{Vault}, {}}, {}));
        EXPECT_EQ(token.Token, QStringLiteral("cli-1"));
        EXPECT_EQ(token.ExpiresOn, c.expiry);
    }
}

TEST_F(AzureCliTest, PassesTheResourceAndTheRequestsTenantAsSeparateArguments)
{
    FakeAz(Answer(QStringLiteral(R"({"accessToken":"cli-1","expires_on":1893499200})")));
    AzureCliCredential credential;
    Await(credential.GetTokenAsync({{Vault}, {}}, {}));
    Await(credential.GetTokenAsync(
        {{QStringLiteral("https://management.azure.com//.default")}, QStringLiteral("contoso.onmicrosoft.com")}, {}));
    EXPECT_EQ(Runs(),
              (QStringList{
                  QStringLiteral("account get-access-token --output json --resource https://vault.azure.net"),
                  QStringLiteral("account get-access-token --output json --resource https://management.azure.com/ "
                                 "--tenant contoso.onmicrosoft.com"),
              }));
}

TEST_F(AzureCliTest, RefusesScopesAndTenantsOutsideTheStrictCharacterSetWithoutRunningTheTool)
{
    FakeAz(Answer(QStringLiteral(R"({"accessToken":"cli-1","expires_on":1893499200})")));
    AzureCliCredential credential;
    const std::vector<TokenRequestContext> cases = {
        {{QStringLiteral("--help")}, {}},
        {{QStringLiteral("https://vault.azure.net/.default;touch x")}, {}},
        {{QStringLiteral("https://vault.azure.net/.default --debug")}, {}},
        {{QStringLiteral("https://vault.azure.net/$(id)")}, {}},
        {{QStringLiteral("/.default")}, {}},
        {{}, {}},
        {{Vault, QStringLiteral("https://graph.microsoft.com/.default")}, {}},
        {{Vault}, QStringLiteral("--debug")},
        {{Vault}, QStringLiteral("a b")},
        {{Vault}, QStringLiteral("../tenant")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.Scopes.join(QLatin1Char('|')) + QStringLiteral(" / ") + c.TenantId).toStdString());
        EXPECT_NE(FailureOf(credential, c), QStringLiteral("(no failure)"));
    }
    EXPECT_TRUE(Runs().isEmpty());
}

TEST_F(AzureCliTest, EachFailureOfTheToolIsASentenceTheUserCanActOn)
{
    struct Case
    {
        const char *name;
        QString script;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"signed out", QStringLiteral("echo \"ERROR: Please run 'az login' to setup account.\" >&2\nexit 1"),
         QStringLiteral("You are not signed in to the Azure command-line tool, or its sign-in has expired. Run az "
                        "login in a terminal, then try again.")},
        {"other failure", QStringLiteral("echo '' >&2\necho 'ERROR: The subscription is disabled.' >&2\nexit 2"),
         QStringLiteral("The Azure command-line tool could not get a token: ERROR: The subscription is disabled.")},
        {"not json", QStringLiteral("echo 'Welcome to az'"),
         QStringLiteral("The Azure command-line tool gave an answer Tarnwick cannot read. Update the Azure CLI (az "
                        "upgrade), then try again.")},
        {"no token", Answer(QStringLiteral(R"({"expires_on":1893499200})")),
         QStringLiteral("The Azure command-line tool gave an answer Tarnwick cannot read. Update the Azure CLI (az "
                        "upgrade), then try again.")},
        {"no expiry", Answer(QStringLiteral(R"({"accessToken":"cli-1","expiresOn":"soon"})")),
         QStringLiteral("The Azure command-line tool gave an answer Tarnwick cannot read. Update the Azure CLI (az "
                        "upgrade), then try again.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeAz(c.script);
        AzureCliCredential credential;
        EXPECT_EQ(FailureOf(credential, {{Vault}, {}}), c.expected);
    }

    AzureCliCredentialOptions missing;
    missing.Program = QStringLiteral("az-is-not-installed-here");
    AzureCliCredential none(missing);
    EXPECT_EQ(FailureOf(none, {{Vault}, {}}),
              QStringLiteral("Tarnwick could not find the Azure command-line tool (az). Install the Azure CLI and run "
                             "az login, or turn off Use az login in Settings to sign in with the browser."));
}

TEST_F(AzureCliTest, AToolThatHangsIsStoppedAtTheLimitAndACancellationStopsItAtOnce)
{
    // Like the real launcher, the tool does its work in a child of its own; both must end.
    const QString children = m_folder.filePath(QStringLiteral("children.txt"));
    FakeAz(QStringLiteral("sleep 30 &\necho $! >> '") + children + QStringLiteral("'\nwait"));
    const auto childrenLeft = [&] {
        QFile file(children);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        int alive = 0;
        for (const QByteArray &pid : file.readAll().split('\n')) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid.trimmed())));
            // A zombie has ended; only its parent has not looked yet.
            if (!pid.trimmed().isEmpty() && stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z "))
                ++alive;
        }
        return alive;
    };
    AzureCliCredentialOptions options;
    options.ProcessTimeout = 1500ms;
    AzureCliCredential credential(options);
    QElapsedTimer watch;
    watch.start();
    EXPECT_EQ(FailureOf(credential, {{Vault}, {}}),
              QStringLiteral("The Azure command-line tool did not answer within 1 seconds. Check that \"az account "
                             "get-access-token\" works in a terminal, then try again."));
    EXPECT_LT(watch.elapsed(), 5000);
    EXPECT_TRUE(Tarnwick::Testing::WaitUntil([&] { return childrenLeft() == 0; }, 3s)) << childrenLeft();

    options.ProcessTimeout = 60s;
    AzureCliCredential patient(options);
    std::stop_source stop;
    auto task = patient.GetTokenAsync({{Vault}, {}}, stop.get_token());
    ASSERT_TRUE(Tarnwick::Testing::WaitUntil([&] { return Runs().size() == 2 && childrenLeft() == 1; }));
    watch.restart();
    stop.request_stop();
    EXPECT_THROW(Await(std::move(task)), OperationCanceled);
    EXPECT_LT(watch.elapsed(), 3000);
    EXPECT_TRUE(Tarnwick::Testing::WaitUntil([&] { return childrenLeft() == 0; }, 3s)) << childrenLeft();
}

TEST_F(AzureCliTest, TheSignInServiceHandsOutACachedLoggingCredentialThatRunsTheToolOnceForManyRequests)
{
    FakeAz(QStringLiteral("sleep 0.3\n") +
           Answer(QStringLiteral(R"({"accessToken":"cli-1","expires_on":1893499200})")));
    SignInService service(QDir(Tarnwick::Testing::DataFolder()).filePath(QStringLiteral("account.json")), false);
    const auto credential = Await(service.GetCredentialAsync(SignInMode::AzureCli, {}));
    std::vector<QCoro::Task<AccessToken>> tasks;
    for (int i = 0; i < 200; ++i)
        tasks.push_back(credential->GetTokenAsync({{Vault}, {}}, {}));
    for (auto &task : tasks)
        EXPECT_EQ(Await(std::move(task)).Token, QStringLiteral("cli-1"));
    EXPECT_EQ(Runs().size(), 1);
    EXPECT_FALSE(QFile::exists(service.RecordPath()));
}
