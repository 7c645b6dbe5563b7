#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include "Tarnwick.Core/Diagnostics/DiagnosticLog.h"
#include "Tarnwick.Core/Platform/OsSecretStore.h"
#include "Tarnwick.Core/Platform/SecretServiceBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace Tarnwick::Core;
using SecretService::SecretServiceBackend;

namespace {

// These tests write the real keyring item, so they run only against a throw-away keyring: one
// whose session lives in the temp folder, as scripts/test-session.sh (under dbus-run-session)
// sets it up. Anywhere else they skip, so a developer's own saved secrets are never touched.
bool ThrowAwayKeyring()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
           QDir::cleanPath(runtime).startsWith(QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/'));
}

std::vector<unsigned char> Bytes(const std::string &text)
{
    return {text.begin(), text.end()};
}

std::string Text(const std::vector<unsigned char> &bytes)
{
    return {bytes.begin(), bytes.end()};
}

class OsSecretStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!ThrowAwayKeyring())
            GTEST_SKIP() << "needs the throw-away keyring of scripts/test-session.sh";
        m_item.Clear();
    }
    void TearDown() override
    {
        if (ThrowAwayKeyring())
            m_item.Clear();
    }

    std::optional<std::string> Blob() const
    {
        const auto blob = m_item.Read();
        return blob ? std::optional(Text(*blob)) : std::nullopt;
    }

    SecretServiceBackend m_item{OsSecretStore::KeyringItem()};
};

TEST_F(OsSecretStoreTest, NeverWrittenStoreAnswersNoneAndCreatesNothing)
{
    OsSecretStore store;
    EXPECT_EQ(store.Get(QStringLiteral("assistant-key:OpenAI")), std::nullopt);
    EXPECT_FALSE(store.Remove(QStringLiteral("assistant-key:OpenAI")));
    EXPECT_EQ(Blob(), std::nullopt);
    EXPECT_FALSE(QDir(Tarnwick::Testing::DataFolder()).exists());
}

TEST_F(OsSecretStoreTest, SetKeepsOneCompactMapThatEveryStoreObjectSees)
{
    OsSecretStore store;
    store.Set(QStringLiteral("assistant-key:OpenAI"), QStringLiteral("sk-first"));
    store.Set(QStringLiteral("assistant-key:Anthropic"), QStringLiteral("clé \"ä\" 😀"));
    store.Set(QStringLiteral("assistant-key:OpenAI"), QStringLiteral("sk-second"));

    EXPECT_EQ(store.Get(QStringLiteral("assistant-key:OpenAI")), QStringLiteral("sk-second"));
    EXPECT_EQ(store.Get(QStringLiteral("assistant-key:openai")), std::nullopt) << "keys compare exactly";
    EXPECT_EQ(Blob(), std::optional<std::string>(
                          R"({"assistant-key:OpenAI":"sk-second","assistant-key:Anthropic":"clé \"ä\" 😀"})"));

    // No cache: another object (as another process would) reads the same item afresh.
    OsSecretStore other(QStringLiteral("/some/other/folder"));
    EXPECT_EQ(other.Get(QStringLiteral("assistant-key:Anthropic")), QStringLiteral("clé \"ä\" 😀"));
    m_item.Write(Bytes(R"({"assistant-key:OpenAI":"changed elsewhere"})"));
    EXPECT_EQ(store.Get(QStringLiteral("assistant-key:OpenAI")), QStringLiteral("changed elsewhere"));
}

TEST_F(OsSecretStoreTest, ItemCarriesTheSchemaAttributesAndLabelOthersLookFor)
{
    OsSecretStore store;
    store.Set(QStringLiteral("k"), QStringLiteral("v"));

    // Read back through another Secret Service client, by the attributes alone.
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("Product"),
                QStringLiteral("Tarnwick"), QStringLiteral("Kind"), QStringLiteral("Saved secrets")});
    ASSERT_TRUE(tool.waitForFinished(20000));
    const QString found = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    EXPECT_TRUE(found.contains(QStringLiteral("label = Tarnwick saved secrets"))) << found.toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("schema = com.tarnwick.secrets"))) << found.toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("secret = {\"k\":\"v\"}"))) << found.toStdString();
    EXPECT_EQ(found.count(QStringLiteral("label = ")), 1) << "one item, replaced in place";
}

TEST_F(OsSecretStoreTest, RemovingTheLastKeyClearsTheItem)
{
    OsSecretStore store;
    store.Set(QStringLiteral("a"), QStringLiteral("1"));
    store.Set(QStringLiteral("b"), QStringLiteral("2"));

    EXPECT_TRUE(store.Remove(QStringLiteral("a")));
    EXPECT_EQ(Blob(), std::optional<std::string>(R"({"b":"2"})"));
    EXPECT_TRUE(store.Remove(QStringLiteral("b")));
    EXPECT_EQ(Blob(), std::nullopt) << "no empty map is kept";
    EXPECT_EQ(store.Get(QStringLiteral("b")), std::nullopt);
    EXPECT_FALSE(store.Remove(QStringLiteral("b")));
}

TEST_F(OsSecretStoreTest, RemovingAMissingKeyWritesNothing)
{
    // Spaced JSON: any rewrite would come out compact.
    const std::string spaced = R"({ "a" : "1" })";
    m_item.Write(Bytes(spaced));
    OsSecretStore store;
    EXPECT_FALSE(store.Remove(QStringLiteral("A")));
    EXPECT_EQ(Blob(), spaced);
    EXPECT_EQ(store.Get(QStringLiteral("a")), QStringLiteral("1"));
}

TEST_F(OsSecretStoreTest, JsonNullAndEmptyBlobStandForTheEmptyMap)
{
    for (const std::string blob : {"null", ""}) {
        SCOPED_TRACE(blob);
        m_item.Write(Bytes(blob));
        OsSecretStore store;
        EXPECT_EQ(store.Get(QStringLiteral("a")), std::nullopt);
        store.Set(QStringLiteral("a"), QStringLiteral("1"));
        EXPECT_EQ(Blob(), std::optional<std::string>(R"({"a":"1"})"));
    }
}

TEST_F(OsSecretStoreTest, DamagedBlobIsNeverOverwritten)
{
    const std::vector<std::string> damaged = {
        "not json at all",      R"({"a":"1",})", R"(["a","1"])", R"({"a":1})",
        "{\"a\":\"\xff\xfe\"}", // not UTF-8
    };
    for (const auto &blob : damaged) {
        SCOPED_TRACE(blob);
        m_item.Write(Bytes(blob));
        OsSecretStore store;

        EXPECT_EQ(store.Get(QStringLiteral("a")), std::nullopt);
        EXPECT_FALSE(store.Remove(QStringLiteral("a")));
        try {
            store.Set(QStringLiteral("a"), QStringLiteral("2"));
            ADD_FAILURE() << "Set wrote over a damaged blob";
        } catch (const SecureStoreUnavailableException &e) {
            EXPECT_STREQ(e.what(), SecureStoreUnavailableException::Text);
            EXPECT_THROW(std::rethrow_exception(e.Inner()), nlohmann::json::exception) << "the JSON reader's failure";
        }
        EXPECT_EQ(Blob(), blob);
    }
}

TEST_F(OsSecretStoreTest, ADamagedBlobsFailureQuotesNoPartOfASavedSecret)
{
    // Cut short inside a value, and broken by a byte that is not UTF-8: the JSON reader's own
    // message would quote the value read so far.
    for (const std::string &blob : {std::string(R"({"assistant-key:OpenAI":"sk-live-4f9a2c)"),
                                    std::string("{\"assistant-key:OpenAI\":\"sk-live-4f9a2c\xff\"}")}) {
        SCOPED_TRACE(blob);
        m_item.Write(Bytes(blob));
        OsSecretStore store;
        try {
            store.Set(QStringLiteral("b"), QStringLiteral("2"));
            ADD_FAILURE() << "Set wrote over a damaged blob";
        } catch (const SecureStoreUnavailableException &e) {
            EXPECT_THROW(std::rethrow_exception(e.Inner()), nlohmann::json::parse_error);
            const QString described = DiagnosticLog::Describe(e);
            EXPECT_FALSE(described.contains(QStringLiteral("4f9a2c"))) << described.toStdString();
        }
        EXPECT_EQ(Blob(), blob);
    }
}

TEST_F(OsSecretStoreTest, ConcurrentSetsOnOneObjectLoseNothing)
{
    OsSecretStore store;
    constexpr int count = 15;
    auto writer = [&store](const QString &prefix) {
        for (int i = 0; i < count; ++i)
            store.Set(prefix + QString::number(i), QString::number(i));
    };
    std::thread first(writer, QStringLiteral("first-"));
    std::thread second(writer, QStringLiteral("second-"));
    first.join();
    second.join();

    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(store.Get(QStringLiteral("first-%1").arg(i)), QString::number(i));
        EXPECT_EQ(store.Get(QStringLiteral("second-%1").arg(i)), QString::number(i));
    }
}

// Runs only in the child process started below, whose session bus does not exist.
TEST(OsSecretStoreUnreachable, DISABLED_InChildProcess)
{
    OsSecretStore store;
    EXPECT_EQ(store.Get(QStringLiteral("a")), std::nullopt);
    EXPECT_FALSE(store.Remove(QStringLiteral("a")));
    try {
        store.Set(QStringLiteral("a"), QStringLiteral("1"));
        ADD_FAILURE() << "Set succeeded without a Secret Service";
    } catch (const SecureStoreUnavailableException &e) {
        EXPECT_STREQ(e.what(),
                     "Tarnwick keeps your sign-in in the system's secure store, and it cannot be reached. On Linux, "
                     "install and unlock a keyring such as gnome-keyring (libsecret), or use your az login instead: "
                     "turn on Use az login in Settings.");
        EXPECT_THROW(std::rethrow_exception(e.Inner()), SecretService::SecretServiceError);
    }
}

TEST(OsSecretStoreUnreachable, NoSessionBusMeansNoneFalseAndTheUnavailableFailure)
{
    EXPECT_TRUE(
        Tarnwick::Testing::PassesWithoutSessionBus(QStringLiteral("OsSecretStoreUnreachable.DISABLED_InChildProcess")));
}

} // namespace
