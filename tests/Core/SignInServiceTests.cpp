#include "fakes/FakeIdentityProvider.h"
#include "fakes/TestCa.h"
#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Identity/AuthenticationFailedException.h"
#include "Tarnwick.Core/Identity/DiagnosticCredential.h"
#include "Tarnwick.Core/Identity/SignInService.h"
#include "Tarnwick.Core/Platform/ISecretStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <stdexcept>

#include <sys/stat.h>

using namespace Tarnwick::Core;
using namespace Tarnwick::Testing;
using namespace std::chrono_literals;

namespace {

const QString Arm = QStringLiteral("https://management.azure.com/.default");
const QString Vault = QStringLiteral("https://vault.azure.net/.default");

// The secure store behind the token cache, in memory, with switches that make it unreachable.
class MemoryTokenStorage final : public ITokenCacheStorage
{
public:
    std::optional<QByteArray> Read() override
    {
        if (failReads)
            throw std::runtime_error("Reading the keyring item failed: the collection is locked");
        return blob;
    }
    void Write(const QByteArray &bytes) override
    {
        if (failWrites)
            throw std::runtime_error("Writing the keyring item failed: no keyring daemon");
        blob = bytes;
    }
    void Clear() override { blob.reset(); }

    QString RefreshTokenOf(const std::string &key) const
    {
        if (!blob)
            return {};
        const auto json = nlohmann::json::parse(blob->toStdString());
        return QString::fromStdString(json["refreshTokens"].value(key, std::string()));
    }

    std::optional<QByteArray> blob;
    bool failReads = false;
    bool failWrites = false;
};

class SignInTest : public ::testing::Test
{
protected:
    void TearDown() override { DiagnosticLog::TurnOff(); }

    QString RecordPath() const { return QDir(DataFolder()).filePath(QStringLiteral("account.json")); }

    std::unique_ptr<SignInService> Service(FakeBrowser &browser, bool allowPrompting = false)
    {
        SignInServiceOptions options;
        options.Cloud.AuthorityHost = idp.AuthorityHost();
        options.Http.trustedRoots = TestCa::TrustedRoots();
        options.Http.timeout = 10s;
        options.TokenCacheStorage = storage;
        options.Launcher = browser.Launcher();
        if (clock)
            options.Clock = [this] { return *clock; };
        return std::make_unique<SignInService>(RecordPath(), allowPrompting, std::move(options));
    }

    std::string AccountKey() const { return idp.clientId + ":" + idp.user.objectId + "." + idp.user.homeTenant; }

    QString TurnOnLog()
    {
        const auto path = DiagnosticLog::TurnOn(QDir(DataFolder()).filePath(QStringLiteral("logs")));
        EXPECT_TRUE(path);
        return path.value_or(QString());
    }

    static QString Read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Every file below the data folder, as text.
    QStringList FilesInDataFolder() const
    {
        QStringList texts;
        QDirIterator it(DataFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            texts << Read(it.next());
        return texts;
    }

    template<typename E>
    static QString FailureOf(auto task)
    {
        try {
            Await(std::move(task));
        } catch (const E &e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("(no failure)");
    }

    AccessToken Token(const std::shared_ptr<TokenCredential> &credential, const QString &scope,
                      const QString &tenant = {})
    {
        return Await(credential->GetTokenAsync({{scope}, tenant}, {}));
    }

    FakeIdentityProvider idp;
    std::shared_ptr<MemoryTokenStorage> storage = std::make_shared<MemoryTokenStorage>();
    std::optional<QDateTime> clock;
};

} // namespace

TEST_F(SignInTest, FirstSignInOpensTheBrowserWithPkceAndSavesTheRecordAndTheRefreshToken)
{
    const QString log = TurnOnLog();
    FakeBrowser browser;
    auto service = Service(browser);

    const SignInAccount account = Await(service->SignInAsync({}));
    EXPECT_EQ(account,
              (SignInAccount{QStringLiteral("ada@contoso.example"), QString::fromStdString(idp.user.homeTenant)}));
    EXPECT_EQ(account.ToString(), QStringLiteral("SignInAccount { UserName = ada@contoso.example, TenantId = ") +
                                      QString::fromStdString(idp.user.homeTenant) + QStringLiteral(" }"));
    EXPECT_EQ(browser.Opened(), 1);
    ASSERT_TRUE(WaitUntil([&] { return browser.Done(); }));
    ASSERT_EQ(browser.Pages().size(), 1u);
    EXPECT_EQ(browser.Pages()[0].first, 200);
    EXPECT_NE(browser.Pages()[0].second.find("Tarnwick has received your sign-in."), std::string::npos);

    // The sign-in address: the organizations authority, the public developer client, PKCE with
    // S256, a random state, a loopback redirect and a refresh token asked for.
    const QUrl address = browser.LastAddress();
    const QUrlQuery query(address);
    EXPECT_EQ(address.path(), QStringLiteral("/organizations/oauth2/v2.0/authorize"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("client_id")),
              QStringLiteral("04b07795-8ddb-461a-bbee-02f9e1bf7b46"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("state")).size(), 43);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^http://localhost:\\d+$"))
                    .match(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded))
                    .hasMatch());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded),
              Arm + QStringLiteral(" offline_access openid profile"));
    EXPECT_EQ(idp.GrantCount("authorization_code"), 1);

    const auto record = nlohmann::json::parse(Read(RecordPath()).toStdString());
    EXPECT_EQ(record, (nlohmann::json{{"username", "ada@contoso.example"},
                                      {"authority", "127.0.0.1"},
                                      {"homeAccountId", idp.user.objectId + "." + idp.user.homeTenant},
                                      {"tenantId", idp.user.homeTenant},
                                      {"clientId", idp.clientId},
                                      {"version", "1.0"}}));
    EXPECT_EQ(storage->RefreshTokenOf(AccountKey()).toStdString(), idp.CurrentRefreshToken());

    // The credential asked for afterwards finds the record and gets tokens without the browser.
    const auto credential = Await(service->GetCredentialAsync(SignInMode::Browser, {}));
    EXPECT_NE(dynamic_cast<DiagnosticCredential *>(credential.get()), nullptr);
    const QString token = Token(credential, Arm).Token;
    EXPECT_EQ(token.toStdString(), idp.AccessTokens().back());
    EXPECT_EQ(browser.Opened(), 1);

    const QString text = Read(log);
    EXPECT_TRUE(text.contains(QStringLiteral("Z [SignIn] Opening the browser to sign in.\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Z [SignIn] Signed in, in tenant ") +
                              QString::fromStdString(idp.user.homeTenant) + QStringLiteral(".\n")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Z \\[Token\\] Got a token for https://management.azure.com/.default "
                                                  "in the home tenant with the browser sign-in in \\d+ ms, good until "
                                                  "\\d\\d:\\d\\d:\\d\\d UTC\\n"))
                    .match(text)
                    .hasMatch());
    // Refresh tokens live in the secure store only; no file and no log line holds a token.
    for (const QString &file : FilesInDataFolder()) {
        for (const auto &token : idp.RefreshTokens())
            EXPECT_FALSE(file.contains(QString::fromStdString(token)));
        for (const auto &token : idp.AccessTokens())
            EXPECT_FALSE(file.contains(QString::fromStdString(token)));
        EXPECT_FALSE(file.contains(QStringLiteral("code-")));
    }
}

TEST_F(SignInTest, AfterARestartTokensComeSilentlyFromTheSavedRecordAndTheRotatedRefreshToken)
{
    FakeBrowser browser;
    Await(Service(browser)->SignInAsync({}));

    // Each restart redeems the refresh token it finds; the fake revokes a used one, so a second
    // restart works only if the rotated token was saved.
    for (int restart = 1; restart <= 2; ++restart) {
        SCOPED_TRACE(restart);
        auto service = Service(browser);
        const auto credential = Await(service->GetCredentialAsync(SignInMode::Browser, {}));
        const QString token = Token(credential, Vault).Token;
        EXPECT_EQ(token.toStdString(), idp.AccessTokens().back());
        const auto grant = idp.Grants().back();
        EXPECT_EQ(grant.type, "refresh_token");
        EXPECT_EQ(grant.tenant, idp.user.homeTenant);
        EXPECT_EQ(grant.scope, (Vault + QStringLiteral(" offline_access")).toStdString());
        EXPECT_EQ(storage->RefreshTokenOf(AccountKey()).toStdString(), idp.CurrentRefreshToken());
    }
    EXPECT_EQ(browser.Opened(), 1);
}

TEST_F(SignInTest, ATokenForAnotherTenantIsAskedForAtThatTenantAndKeptApart)
{
    FakeBrowser browser;
    auto service = Service(browser);
    Await(service->SignInAsync({}));
    const auto credential = Await(service->GetCredentialAsync(SignInMode::Browser, {}));

    const QString home = Token(credential, Arm).Token;
    const QString other = Token(credential, Arm, QStringLiteral("fabrikam.onmicrosoft.com")).Token;
    EXPECT_NE(home, other);
    EXPECT_EQ(idp.Grants().back().tenant, "fabrikam.onmicrosoft.com");
    EXPECT_EQ(Token(credential, Arm).Token, home);
    EXPECT_EQ(Token(credential, Arm, QStringLiteral("fabrikam.onmicrosoft.com")).Token, other);
    EXPECT_EQ(idp.GrantCount("refresh_token"), 2);

    // A tenant that could change the address is refused before anything is sent.
    EXPECT_NE(
        FailureOf<AuthenticationFailedException>(credential->GetTokenAsync({{Arm}, QStringLiteral("../common")}, {})),
        QStringLiteral("(no failure)"));
    EXPECT_EQ(idp.GrantCount("refresh_token"), 2);
}

TEST_F(SignInTest, ConcurrentRequestsShareOneRefreshAndDifferentScopesRefreshOneAtATime)
{
    FakeBrowser browser;
    auto service = Service(browser);
    Await(service->SignInAsync({}));
    const auto credential = Await(service->GetCredentialAsync(SignInMode::Browser, {}));

    std::vector<QCoro::Task<AccessToken>> tasks;
    for (int i = 0; i < 200; ++i)
        tasks.push_back(credential->GetTokenAsync({{Vault}, {}}, {}));
    // Other scopes at once: the service rotates the refresh token on every use, so these must
    // not redeem the same one twice.
    tasks.push_back(credential->GetTokenAsync({{Arm}, {}}, {}));
    tasks.push_back(credential->GetTokenAsync({{QStringLiteral("https://graph.microsoft.com/.default")}, {}}, {}));
    QStringList tokens;
    for (auto &task : tasks)
        tokens << Await(std::move(task)).Token;
    EXPECT_EQ(idp.GrantCount("refresh_token"), 3);
    EXPECT_EQ(tokens.mid(0, 200).removeDuplicates(), 199);
    EXPECT_EQ(storage->RefreshTokenOf(AccountKey()).toStdString(), idp.CurrentRefreshToken());
}

TEST_F(SignInTest, ATokenIsRefreshedFiveMinutesBeforeItExpires)
{
    clock = QDateTime(QDate(2030, 1, 1), QTime(9, 0), Qt::UTC);
    FakeBrowser browser;
    auto service = Service(browser);
    Await(service->SignInAsync({}));
    const auto credential = Await(service->GetCredentialAsync(SignInMode::Browser, {}));

    const AccessToken first = Token(credential, Vault);
    EXPECT_EQ(first.ExpiresOn, QDateTime(QDate(2030, 1, 1), QTime(10, 0), Qt::UTC));
    clock = QDateTime(QDate(2030, 1, 1), QTime(9, 54, 59), Qt::UTC);
    EXPECT_EQ(Token(credential, Vault).Token, first.Token);
    clock = QDateTime(QDate(2030, 1, 1), QTime(9, 55), Qt::UTC);
    const AccessToken second = Token(credential, Vault);
    EXPECT_NE(second.Token, first.Token);
    EXPECT_EQ(second.ExpiresOn, QDateTime(QDate(2030, 1, 1), QTime(10, 55), Qt::UTC));
    EXPECT_EQ(idp.GrantCount("refresh_token"), 2);
}

TEST_F(SignInTest, WhenOnlyTheBrowserCouldHelpATokenRequestFailsWithSignInAgainAndOpensNothing)
{
    const QString log = TurnOnLog();
    struct Case
    {
        const char *name;
        std::function<void()> breakIt;
    };
    const std::vector<Case> cases = {
        {"refresh token expired", [this] { idp.FailRefresh("invalid_grant"); }},
        {"interaction required", [this] { idp.FailRefresh("interaction_required"); }},
        {"refresh token revoked", [this] { idp.RevokeRefreshTokens(); }},
        {"nothing in the cache", [this] { storage->blob.reset(); }},
    };
    FakeBrowser browser;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto service = Service(browser, true); // even with prompting allowed
        Await(service->SignInAsync({}));
        const int opened = browser.Opened();
        c.breakIt();
        const auto credential = Await(service->GetCredentialAsync(SignInMode::Browser, {}));
        EXPECT_EQ(FailureOf<AuthenticationRequiredException>(credential->GetTokenAsync({{Vault}, {}}, {})),
                  QStringLiteral("Your saved sign-in has expired or needs to be confirmed again. Sign in to Tarnwick "
                                 "again with Sign in."));
        EXPECT_EQ(browser.Opened(), opened);
        idp.FailRefresh(std::nullopt);
    }
    EXPECT_TRUE(Read(log).contains(QStringLiteral("Z [Token] A token for https://vault.azure.net/.default in the home "
                                                  "tenant with the browser sign-in failed: ")));
}

TEST_F(SignInTest, WithoutARecordBrowserModeAsksTheUserToSignInFirstAndAzLoginModeNeedsNoRecord)
{
    const QString log = TurnOnLog();
    FakeBrowser browser;
    auto service = Service(browser);
    EXPECT_EQ(FailureOf<SignInRequiredException>(service->GetCredentialAsync(SignInMode::Browser, {})),
              QStringLiteral("Sign in to Tarnwick first."));
    EXPECT_EQ(browser.Opened(), 0);
    EXPECT_TRUE(
        Read(log).contains(QStringLiteral("Z [SignIn] No remembered browser sign-in, so sign in is needed.\n")));

    const auto cli = Await(service->GetCredentialAsync(SignInMode::AzureCli, {}));
    ASSERT_NE(dynamic_cast<DiagnosticCredential *>(cli.get()), nullptr);
    EXPECT_EQ(static_cast<DiagnosticCredential *>(cli.get())->Label(), QStringLiteral("az login"));
    EXPECT_FALSE(QFile::exists(RecordPath()));
}

TEST_F(SignInTest, WithPromptingAllowedACredentialRequestWithoutARecordSignsInFirst)
{
    FakeBrowser browser;
    auto service = Service(browser, true);
    const auto credential = Await(service->GetCredentialAsync(SignInMode::Browser, {}));
    EXPECT_EQ(browser.Opened(), 1);
    EXPECT_TRUE(QFile::exists(RecordPath()));
    const QString token = Token(credential, Vault).Token;
    EXPECT_EQ(token.toStdString(), idp.AccessTokens().back());
}

TEST_F(SignInTest, CancellingWhileTheBrowserIsOpenClosesTheListenerAtOnce)
{
    FakeBrowser browser(FakeBrowser::Behaviour::Ignore);
    auto service = Service(browser);
    std::stop_source stop;
    auto task = service->SignInAsync(stop.get_token());
    ASSERT_TRUE(WaitUntil([&] { return browser.Opened() == 1; }));
    const QUrl redirect(
        QUrlQuery(browser.LastAddress()).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    const auto connects = [port = redirect.port()] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
        return socket.waitForConnected(2000);
    };
    EXPECT_TRUE(connects());
    stop.request_stop();
    EXPECT_FALSE(connects()); // closed before the event loop even turned
    EXPECT_THROW(Await(std::move(task)), OperationCanceled);
    EXPECT_FALSE(QFile::exists(RecordPath()));
}

TEST_F(SignInTest, CancellingWhileTheCodeIsRedeemedEndsAtOnceAndSavesNothing)
{
    idp.HangTokens(true);
    FakeBrowser browser;
    auto service = Service(browser);
    std::stop_source stop;
    auto task = service->SignInAsync(stop.get_token());
    ASSERT_TRUE(WaitUntil([&] { return idp.HungCount() == 1; }));
    stop.request_stop();
    EXPECT_THROW(Await(std::move(task), 2s), OperationCanceled);
    EXPECT_FALSE(QFile::exists(RecordPath()));
    EXPECT_FALSE(storage->blob);
    idp.ReleaseHung();
}

TEST_F(SignInTest, AFailedSignInPassesItsFailureAndLeavesTheOldRecordAlone)
{
    FakeBrowser browser;
    Await(Service(browser)->SignInAsync({}));
    const QString before = Read(RecordPath());

    struct Case
    {
        const char *name;
        std::function<void(FakeBrowser *&)> arrange;
        QString expected;
    };
    FakeBrowser cannotOpen(FakeBrowser::Behaviour::CannotOpen);
    const std::vector<Case> cases = {
        {"declined", [this](FakeBrowser *&) { idp.FailNextAuthorize("access_denied", "The user declined."); },
         QStringLiteral("The sign-in was declined or closed in the browser.")},
        {"refused",
         [this](FakeBrowser *&) { idp.FailNextAuthorize("invalid_request", "AADSTS900144: No scope.\nTrace"); },
         QStringLiteral("The sign-in did not finish (invalid_request): AADSTS900144: No scope.")},
        {"no browser", [&cannotOpen](FakeBrowser *&b) { b = &cannotOpen; },
         QStringLiteral("Tarnwick could not open your browser to sign in. Check that a default browser is set.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeBrowser *used = &browser;
        c.arrange(used);
        EXPECT_EQ(FailureOf<AuthenticationFailedException>(Service(*used)->SignInAsync({})), c.expected);
        EXPECT_EQ(Read(RecordPath()), before);
    }
}

TEST_F(SignInTest, AForgedAnswerToTheListenerIsRefusedAndTheRealOneStillSignsIn)
{
    FakeBrowser browser(FakeBrowser::Behaviour::FirstWrongState);
    const SignInAccount account = Await(Service(browser)->SignInAsync({}));
    EXPECT_EQ(account.UserName, QStringLiteral("ada@contoso.example"));
    ASSERT_TRUE(WaitUntil([&] { return browser.Done(); }));
    const auto pages = browser.Pages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].first, 400); // another state
    EXPECT_EQ(pages[1].first, 404); // another path
    EXPECT_EQ(pages[2].first, 200);
    EXPECT_EQ(idp.GrantCount("authorization_code"), 1);
}

TEST_F(SignInTest, AnUnreachableSecureStoreBecomesSecureStoreUnavailable)
{
    FakeBrowser browser;
    storage->failWrites = true;
    try {
        Await(Service(browser)->SignInAsync({}));
        ADD_FAILURE() << "expected a failure";
    } catch (const SecureStoreUnavailableException &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Tarnwick keeps your sign-in in the system's secure store, and it cannot "
                                 "be reached. On Linux, install and unlock a keyring such as gnome-keyring "
                                 "(libsecret), or use your az login instead: turn on Use az login in "
                                 "Settings."));
        EXPECT_TRUE(SignInService::IsSecureStoreFailure(e.Inner()));
    }
    EXPECT_FALSE(QFile::exists(RecordPath()));

    // Silent requests say the same when the store cannot be read.
    storage->failWrites = false;
    auto service = Service(browser);
    Await(service->SignInAsync({}));
    const auto credential = Await(service->GetCredentialAsync(SignInMode::Browser, {}));
    storage->failReads = true;
    EXPECT_EQ(FailureOf<SecureStoreUnavailableException>(credential->GetTokenAsync({{Vault}, {}}, {})),
              QString::fromLatin1(SecureStoreUnavailableException::Text));
}

TEST_F(SignInTest, IsSecureStoreFailureFindsTheCachePersistenceFailureAnywhereInTheChain)
{
    const auto chain = [](int depth) {
        try {
            try {
                throw std::runtime_error("keyring locked");
            } catch (...) {
                throw TokenCachePersistenceException();
            }
        } catch (...) {
            std::exception_ptr current = std::current_exception();
            for (int i = 0; i < depth; ++i) {
                try {
                    std::rethrow_exception(current);
                } catch (...) {
                    try {
                        std::throw_with_nested(AuthenticationFailedException(std::string("outer")));
                    } catch (...) {
                        current = std::current_exception();
                    }
                }
            }
            return current;
        }
    };
    EXPECT_TRUE(SignInService::IsSecureStoreFailure(chain(0)));
    EXPECT_TRUE(SignInService::IsSecureStoreFailure(chain(2)));
    EXPECT_FALSE(SignInService::IsSecureStoreFailure(std::make_exception_ptr(std::runtime_error("other"))));
    EXPECT_FALSE(SignInService::IsSecureStoreFailure(std::make_exception_ptr(SecureStoreUnavailableException())));
}

TEST_F(SignInTest, ARecordFileThatIsNotAUsableRecordReadsAsNoRecord)
{
    FakeBrowser browser;
    auto service = Service(browser);
    struct Case
    {
        const char *name;
        QByteArray content;
        bool usable;
    };
    const std::vector<Case> cases = {
        {"not json", "this is not JSON", false},
        {"empty", "", false},
        {"null", "null", false},
        {"array", R"([{"username":"ada"}])", false},
        {"no user name", R"({"homeAccountId":"a.b","tenantId":"t","clientId":"c"})", false},
        {"user name not text", R"({"username":7,"homeAccountId":"a.b","tenantId":"t","clientId":"c"})", false},
        {"no account id", R"({"username":"ada","tenantId":"t","clientId":"c"})", false},
        {"usable",
         R"({"username":"ada","authority":"login.microsoftonline.com","homeAccountId":"a.b","tenantId":"t","clientId":"c","version":"1.0"})",
         true},
        {"usable, blank tenant", R"({"username":"ada","homeAccountId":"a.b","tenantId":"","clientId":"c"})", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(DataFolder());
        QFile file(RecordPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        const auto account = Await(service->GetAccountAsync({}));
        EXPECT_EQ(account.has_value(), c.usable);
        if (!c.usable) {
            EXPECT_THROW(Await(service->GetCredentialAsync(SignInMode::Browser, {})), SignInRequiredException);
        }
    }

    // A record that cannot be read at all fails the call.
    QFile::remove(RecordPath());
    QDir().mkpath(RecordPath());
    EXPECT_THROW(Await(service->GetAccountAsync({})), Error);
}

TEST_F(SignInTest, SignOutDeletesTheRecordAndTheAccountsRefreshTokensOnly)
{
    FakeBrowser browser;
    auto service = Service(browser);
    Await(service->SignInAsync({}));
    const auto credential = Await(service->GetCredentialAsync(SignInMode::Browser, {}));

    // A store that cannot be reached: the sign-out fails and leaves the sign-in as it was.
    storage->failReads = true;
    EXPECT_THROW(service->SignOut(), SecureStoreUnavailableException);
    EXPECT_TRUE(Await(service->GetAccountAsync({})));
    storage->failReads = false;

    // Another account's token and this account's token of another client.
    const std::string other = idp.clientId + ":someone-else.home";
    const std::string otherClient = "another-client:" + idp.user.objectId + "." + idp.user.homeTenant;
    auto cache = nlohmann::json::parse(storage->blob->toStdString());
    cache["refreshTokens"][other] = "kept";
    cache["refreshTokens"][otherClient] = "gone";
    storage->blob = QByteArray::fromStdString(cache.dump());

    EXPECT_TRUE(service->SignOut());
    EXPECT_FALSE(service->SignOut());
    EXPECT_FALSE(Await(service->GetAccountAsync({})));
    EXPECT_TRUE(storage->RefreshTokenOf(AccountKey()).isEmpty());
    EXPECT_TRUE(storage->RefreshTokenOf(otherClient).isEmpty());
    EXPECT_EQ(storage->RefreshTokenOf(other), QStringLiteral("kept"));
    // A credential handed out before cannot sign in silently any more.
    EXPECT_THROW(Token(credential, Vault), AuthenticationRequiredException);

    // The last token gone, the store's item goes with it.
    storage->blob = QByteArray::fromStdString(nlohmann::json{{"refreshTokens", {{AccountKey(), "rt"}}}}.dump());
    Await(service->SignInAsync({}));
    EXPECT_TRUE(service->SignOut());
    EXPECT_FALSE(storage->blob);
}

TEST_F(SignInTest, TwoCredentialsOfOneAccountNeverRedeemTheSameRefreshToken)
{
    FakeBrowser browser;
    auto service = Service(browser);
    Await(service->SignInAsync({}));
    const auto first = Await(service->GetCredentialAsync(SignInMode::Browser, {}));
    const auto second = Await(service->GetCredentialAsync(SignInMode::Browser, {}));
    // Both at once: the service revokes a refresh token once used, so the second grant must
    // wait for the first one's rotated token.
    auto one = first->GetTokenAsync({{Vault}, {}}, {});
    auto two = second->GetTokenAsync({{Vault}, {}}, {});
    EXPECT_NO_THROW(Await(std::move(one)));
    EXPECT_NO_THROW(Await(std::move(two)));
    EXPECT_EQ(idp.GrantCount("refresh_token"), 2);
    EXPECT_EQ(storage->RefreshTokenOf(AccountKey()).toStdString(), idp.CurrentRefreshToken());
}

TEST_F(SignInTest, TheRecordIsSavedThroughATemporaryFileThatNeverStaysBehind)
{
    AuthenticationRecord record{QStringLiteral("ada"), QStringLiteral("login.microsoftonline.com"),
                                QStringLiteral("a.b"), QStringLiteral("t"), QStringLiteral("c")};
    FakeBrowser browser;
    // Into a folder that does not exist yet.
    const QString folder = QDir(DataFolder()).filePath(QStringLiteral("deep/er"));
    SignInServiceOptions options;
    options.TokenCacheStorage = storage;
    SignInService service(QDir(folder).filePath(QStringLiteral("account.json")), false, options);
    Await(service.SaveRecordAsync(record, {}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("account.json")});
    EXPECT_EQ(Await(service.LoadRecordAsync({})), record);
    // Private to the user whatever the umask lets others read.
    const mode_t oldMask = ::umask(022);
    Await(service.SaveRecordAsync(record, {}));
    ::umask(oldMask);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(QDir(folder).filePath(QStringLiteral("account.json"))).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A save that cannot replace the target fails, keeps what was there and leaves no temporary.
    QDir().mkpath(QDir(DataFolder()).filePath(QStringLiteral("blocked/account.json/inside")));
    SignInService blocked(QDir(DataFolder()).filePath(QStringLiteral("blocked/account.json")), false, options);
    EXPECT_THROW(Await(blocked.SaveRecordAsync(record, {})), Error);
    EXPECT_EQ(QDir(QDir(DataFolder()).filePath(QStringLiteral("blocked")))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("account.json")});
}

namespace {

class FixedCredential final : public TokenCredential
{
public:
    QCoro::Task<AccessToken> GetTokenAsync(TokenRequestContext, std::stop_token stop) override
    {
        if (stop.stop_requested())
            throw OperationCanceled();
        if (failure)
            std::rethrow_exception(failure);
        co_return AccessToken{QStringLiteral("plain-secret-token-value"),
                              QDateTime(QDate(2030, 1, 1), QTime(13, 4, 5), Qt::UTC)};
    }
    std::exception_ptr failure;
};

} // namespace

TEST_F(SignInTest, DiagnosticCredentialWritesOneTokenLinePerTokenAndNeverTheToken)
{
    struct Case
    {
        TokenRequestContext context;
        QString description;
    };
    const std::vector<Case> cases = {
        {{{Arm}, {}}, Arm + QStringLiteral(" in the home tenant")},
        {{{Arm}, QStringLiteral("  ")}, Arm + QStringLiteral(" in the home tenant")},
        {{{Vault, Arm}, QStringLiteral("t-1")}, Vault + QLatin1Char(' ') + Arm + QStringLiteral(" in tenant t-1")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DiagnosticCredential::Describe(c.context), c.description);

    const QString log = TurnOnLog();
    auto inner = std::make_shared<FixedCredential>();
    DiagnosticCredential credential(inner, QStringLiteral("the browser sign-in"));
    EXPECT_EQ(Await(credential.GetTokenAsync({{Arm}, {}}, {})).Token, QStringLiteral("plain-secret-token-value"));
    inner->failure = std::make_exception_ptr(AuthenticationFailedException(std::string("No luck.")));
    EXPECT_THROW(Await(credential.GetTokenAsync({{Arm}, QStringLiteral("t-1")}, {})), AuthenticationFailedException);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(Await(credential.GetTokenAsync({{Arm}, {}}, stop.get_token())), OperationCanceled);

    QStringList lines = Read(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QStringLiteral("[Token]"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z \\[Token\\] Got a "
                                          "token for https://management.azure.com/.default in the home tenant "
                                          "with the browser sign-in in \\d+ ms, good until 13:04:05 UTC$"))
            .match(lines[0])
            .hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("[Token] A token for https://management.azure.com/.default in tenant "
                                                 "t-1 with the browser sign-in failed: ")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("No luck.")));
    EXPECT_FALSE(Read(log).contains(QStringLiteral("plain-secret-token-value")));
}
