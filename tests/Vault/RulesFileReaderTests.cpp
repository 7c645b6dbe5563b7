#include "Tarnwick.Vault/Rules/LenientJsonReader.h"
#include "Tarnwick.Vault/Rules/RulesFileReader.h"
#include "Tarnwick.Vault/Rules/RulesValidation.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <chrono>

using namespace Tarnwick::Testing;
using namespace Tarnwick::Vault;

namespace {

using Secrets = std::vector<std::pair<QString, std::optional<SecretRule>>>;
using Ignore = std::vector<std::optional<QString>>;

const QString Source = QStringLiteral("tarnwick.json");

QString WriteFile(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(DataFolder());
    const QString path = QDir(DataFolder()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The message of the failure a parse ends with, or "" when it succeeds.
QString ParseFault(const QString &text)
{
    try {
        RulesFileReader::Parse(text, Source);
        return {};
    } catch (const VaultRulesException &e) {
        return e.Message();
    }
}

template<typename Inner>
std::optional<Inner> InnerOf(const std::exception &outer)
{
    try {
        std::rethrow_if_nested(outer);
    } catch (const Inner &inner) {
        return inner;
    } catch (...) {
    }
    return std::nullopt;
}

void ExpectDocument(const VaultRulesDocument &document, const Secrets &secrets, const Ignore &ignore)
{
    ASSERT_TRUE(document.Vault.has_value());
    EXPECT_EQ(document.Vault->Secrets, secrets);
    EXPECT_EQ(document.Vault->Ignore, ignore);
}

const char *const PlainFile = R"({
  "vault": {
    "secrets": {
      "db-*": { "allowed": ["a", "b"], "differs": true },
      "api-key": { "required": true, "pattern": "^k-" }
    },
    "ignore": ["temp-*"]
  }
})";

const Secrets PlainSecrets{
    {"db-*", SecretRule{.Allowed = std::vector<QString>{"a", "b"}, .Differs = true}},
    {"api-key", SecretRule{.Pattern = "^k-", .Required = true}},
};

TEST(RulesFileReaderTest, CommentsTrailingCommasAndAnyCaseReadLikeThePlainFile)
{
    ExpectDocument(RulesFileReader::ReadDocument(QString::fromUtf8(PlainFile)), PlainSecrets, {"temp-*"});

    const char *const loose = R"(// team rules
{
  /* the shared vault section */
  "VAULT": {
    "Secrets": {
      "db-*": { "ALLOWED": ["a", "b",], "Differs": true, }, // trailing commas
      "api-key": { "reQuired": true, "PATTERN": "^k-", "note": {"any": [1, {"thing": null}]} },
    },
    "IGNORE": ["temp-*",],
    "owner": "ops",
  },
  "version": 2,
}
)";
    ExpectDocument(RulesFileReader::ReadDocument(QString::fromUtf8(loose)), PlainSecrets, {"temp-*"});
}

TEST(RulesFileReaderTest, EmptyAndNullPartsGiveTheirDefaults)
{
    for (const char *text : {"{}", "null", " /* nothing */ null // at all", "{\"vault\": null}", "{\"vault\": {}}",
                             "{\"vault\": {\"secrets\": null, \"ignore\": null}}"}) {
        SCOPED_TRACE(text);
        const auto document = RulesFileReader::ReadDocument(QString::fromUtf8(text));
        EXPECT_TRUE(!document.Vault || (document.Vault->Secrets.empty() && document.Vault->Ignore.empty()));
        const VaultRules rules = RulesFileReader::Parse(QString::fromUtf8(text), Source);
        EXPECT_EQ(rules.FindRule("anything"), nullptr);
        EXPECT_TRUE(rules.RequiredNames().empty());
    }

    const auto document = RulesFileReader::ReadDocument(QStringLiteral(R"({"vault": {"secrets": {
        "empty": {},
        "nulls": {"required": null, "differs": null, "allowed": null, "pattern": null},
        "later": {"required": true, "allowed": ["x"], "required": false, "allowed": null}
      }, "ignore": [null, "", "  ", "keep"]}})"));
    ExpectDocument(document, {{"empty", SecretRule{}}, {"nulls", SecretRule{}}, {"later", SecretRule{}}},
                   {std::nullopt, "", "  ", "keep"});
}

TEST(RulesFileReaderTest, AKeyWrittenTwiceIsOneEntryWhileKeysInOtherCaseStaySeparate)
{
    const auto document = RulesFileReader::ReadDocument(QStringLiteral(R"({"vault": {"secrets": {
        "a": null, "Db": {"required": true}, "a": {"differs": true}, "DB": {}
      }}})"));
    ExpectDocument(
        document, {{"a", SecretRule{.Differs = true}}, {"Db", SecretRule{.Required = true}}, {"DB", SecretRule{}}}, {});
    // The later of two keys in different case applies; the replaced null rule is no fault.
    const VaultRules rules = RulesFileReader::Parse(QStringLiteral(R"({"vault": {"secrets": {
        "a": null, "Db": {"required": true}, "a": {"differs": true}, "DB": {}}}})"),
                                                    Source);
    EXPECT_FALSE(rules.FindRule("db")->Required);
    EXPECT_TRUE(rules.FindRule("A")->Differs);
}

TEST(RulesFileReaderTest, ABadFileFailsWithOneSentenceNamingTheFileTheLineAndThePath)
{
    struct Case
    {
        const char *text;
        const char *message;
    };
    const std::vector<Case> cases{
        {"", "tarnwick.json line 1: not valid rules JSON at the start of the file."},
        {"\n\n   ", "tarnwick.json line 3: not valid rules JSON at the start of the file."},
        {"[]", "tarnwick.json line 1: not valid rules JSON at the start of the file."},
        {"\"rules\"", "tarnwick.json line 1: not valid rules JSON at the start of the file."},
        {"{} {}", "tarnwick.json line 1: not valid rules JSON at $."},
        {"{\n\"vault\": []}", "tarnwick.json line 2: not valid rules JSON at $.vault."},
        {"{\"vault\": {\n\"secrets\": [\"db\"]}}", "tarnwick.json line 2: not valid rules JSON at $.vault.secrets."},
        {"{\"vault\": {\"secrets\": {\"db\": true}}}",
         "tarnwick.json line 1: not valid rules JSON at $.vault.secrets.db."},
        {"{\"vault\": {\"secrets\": {\n  \"db\": {\n    \"required\": \"yes\"}}}}",
         "tarnwick.json line 3: not valid rules JSON at $.vault.secrets.db.required."},
        {"{\"vault\": {\"secrets\": {\"db\": {\"differs\": 1}}}}",
         "tarnwick.json line 1: not valid rules JSON at $.vault.secrets.db.differs."},
        {"{\"vault\": {\"secrets\": {\"db\": {\"pattern\": 5}}}}",
         "tarnwick.json line 1: not valid rules JSON at $.vault.secrets.db.pattern."},
        {"{\"vault\": {\"secrets\": {\"db\": {\"allowed\": \"a\"}}}}",
         "tarnwick.json line 1: not valid rules JSON at $.vault.secrets.db.allowed."},
        {"{\"vault\": {\"secrets\": {\"db-*\": {\"allowed\": [\"a\", \"b\", 3]}}}}",
         "tarnwick.json line 1: not valid rules JSON at $.vault.secrets['db-*'].allowed[2]."},
        {"{\"vault\": {\"secrets\": {\"db\": {\"allowed\": [null]}}}}",
         "tarnwick.json line 1: not valid rules JSON at $.vault.secrets.db.allowed[0]."},
        {"{\"vault\": {\"ignore\": \"temp\"}}", "tarnwick.json line 1: not valid rules JSON at $.vault.ignore."},
        {"{\"vault\": {\"ignore\": [\"a\",\n {}]}}",
         "tarnwick.json line 2: not valid rules JSON at $.vault.ignore[1]."},
        {"{\"vault\": {\"secrets\": {\"db\": {},,}}}",
         "tarnwick.json line 1: not valid rules JSON at $.vault.secrets.db."},
        {"{\"vault\": {/* open\n\n}}", "tarnwick.json line 1: not valid rules JSON at $.vault."},
        // A fault of the JSON anywhere comes before the rules are looked at.
        {"{\"vault\": {\"secrets\": {\"db\": null}}, \"x\": [1 2]}",
         "tarnwick.json line 1: not valid rules JSON at $.x[0]."},
        {"{\"vault\": {\"secrets\": {\"db\": null}}}", "tarnwick.json: the rule for db is empty. Give it an object, "
                                                       "such as { \"required\": true }, or leave it out."},
        {"{\"vault\": {\"secrets\": {\"ok\": {\"pattern\": \"^a\"}, \"db-*\": null, \"x\": {\"pattern\": \"(\"}}}}",
         "tarnwick.json: the rule for db-* is empty. Give it an object, such as { \"required\": true }, or leave it "
         "out."},
        {"{\"vault\": {\"secrets\": {\"x\": {\"pattern\": \"(\"}, \"db\": null}}}",
         "tarnwick.json: the pattern for x is not a valid regular expression. Missing closing parenthesis at offset "
         "1."},
        {"{\"vault\": {\"secrets\": {\"Api-*\": {\"pattern\": \"a{2,1}\"}}}}",
         "tarnwick.json: the pattern for Api-* is not a valid regular expression. Numbers out of order in {} "
         "quantifier "
         "at offset 5."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseFault(QString::fromUtf8(c.text)), QString::fromUtf8(c.message));
    }
}

TEST(RulesFileReaderTest, TheUnderlyingFaultTravelsWithTheMessage)
{
    try {
        RulesFileReader::Parse(QStringLiteral("{\"vault\":\n  {\"secrets\": {\"db\": {\"required\": tru}}}}"), Source);
        ADD_FAILURE() << "parsed";
    } catch (const VaultRulesException &e) {
        const auto inner = InnerOf<LenientJsonException>(e);
        ASSERT_TRUE(inner.has_value());
        EXPECT_EQ(inner->Line(), 2);
        EXPECT_EQ(inner->Column(), 35);
        EXPECT_EQ(inner->Path(), "$.vault.secrets.db.required");
    }
    try {
        RulesFileReader::Parse(QStringLiteral(R"({"vault": {"secrets": {"db": {"pattern": "ab[c"}}}})"), Source);
        ADD_FAILURE() << "parsed";
    } catch (const VaultRulesException &e) {
        const auto inner = InnerOf<RulePatternException>(e);
        ASSERT_TRUE(inner.has_value());
        EXPECT_EQ(inner->Offset(), 4);
    }
    try {
        RulesFileReader::Parse(QStringLiteral(R"({"vault": {"secrets": {"db": null}}})"), Source);
        ADD_FAILURE() << "parsed";
    } catch (const VaultRulesException &e) {
        EXPECT_FALSE(InnerOf<std::exception>(e).has_value());
    }
}

TEST(RulesFileReaderTest, AHugeOrHostileFileEndsQuickly)
{
    // Thousands of rules with long lists, and one enormous value under a name nobody reads.
    QString text = QStringLiteral("{\"vault\": {\"secrets\": {");
    for (int i = 0; i < 3000; ++i) {
        text += QStringLiteral("\"s%1-*\": {\"allowed\": [").arg(i);
        for (int j = 0; j < 50; ++j)
            text += QStringLiteral("\"value-%1\", ").arg(j);
        text += QStringLiteral("], \"pattern\": \"^v\"},\n");
    }
    text += QStringLiteral("}, \"ignore\": [");
    for (int i = 0; i < 100'000; ++i)
        text += QStringLiteral("\"tmp-%1-*\",").arg(i);
    text += QStringLiteral("], \"notes\": \"") + QString(20'000'000, 'x') + QStringLiteral("\"}}");

    auto start = std::chrono::steady_clock::now();
    const VaultRules rules = RulesFileReader::Parse(text, Source);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(rules.FindRule("s2999-x")->Allowed->size(), 50u);
    EXPECT_TRUE(rules.IsIgnored("TMP-99999-a"));

    const std::vector<QString> hostile{
        QStringLiteral("{\"vault\": {\"x\": ") + QString(1'000'000, '['),
        QStringLiteral("{\"vault\": \"") + QString(5'000'000, 'y'),
        QString(2'000'000, ' ') + QStringLiteral("/*"),
    };
    for (const QString &bad : hostile) {
        start = std::chrono::steady_clock::now();
        EXPECT_TRUE(ParseFault(bad).startsWith("tarnwick.json line 1: not valid rules JSON at "));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

class RulesFileLoadTest : public ::testing::Test
{
};

TEST_F(RulesFileLoadTest, AnAbsentPathGivesTheEmptyRulesAndNothingIsValidated)
{
    const VaultRules rules = Await(RulesFileReader::LoadOptionalAsync(std::nullopt));
    EXPECT_EQ(rules.FindRule("db"), nullptr);
    EXPECT_FALSE(rules.IsIgnored("db"));
    EXPECT_TRUE(rules.RequiredNames().empty());
    EXPECT_TRUE(rules.Source().isEmpty());
    EXPECT_EQ(ValidateValue(rules, "db", "anything"), std::nullopt);
}

TEST_F(RulesFileLoadTest, AMissingEmptyOrBlankPathOrAFolderIsNotFound)
{
    const QString folder = DataFolder();
    for (const QString &path : {QString(""), QString("   "), QDir(folder).filePath("nowhere.json"), folder}) {
        SCOPED_TRACE(path.toStdString());
        try {
            Await(RulesFileReader::LoadOptionalAsync(path));
            ADD_FAILURE() << "loaded";
        } catch (const RulesFileNotFoundException &e) {
            EXPECT_EQ(e.Message(), "Rules file not found: " + path);
        }
    }
    // Asked directly, a folder is the file system's failure, named by the path.
    try {
        Await(RulesFileReader::LoadAsync(folder));
        ADD_FAILURE() << "loaded";
    } catch (const RulesFileReadException &e) {
        EXPECT_TRUE(e.Message().startsWith(folder + ": the rules file cannot be read (")) << e.what();
    }
}

TEST_F(RulesFileLoadTest, ReadsTheFileHonouringAByteOrderMarkAndNamesThePathInFaults)
{
    const QByteArray plain(PlainFile);
    auto utf16 = QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const std::vector<QString> paths{
        WriteFile("plain.json", plain),
        WriteFile("bom.json", "\xEF\xBB\xBF" + plain),
        WriteFile("utf16.json", utf16.encode(QString::fromUtf8(PlainFile))),
        WriteFile("crlf.json", QByteArray(plain).replace("\n", "\r\n")),
    };
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const VaultRules rules = Await(RulesFileReader::LoadOptionalAsync(path));
        EXPECT_EQ(rules.Source(), path);
        EXPECT_TRUE(rules.FindRule("DB-1")->Differs);
        EXPECT_TRUE(rules.IsIgnored("temp-x"));
        EXPECT_EQ(rules.RequiredNames(), std::vector<QString>{"api-key"});
    }

    const QString bad = WriteFile("bad.json", "\xEF\xBB\xBF{\r\n  \"vault\": {\r\n    \"ignore\": [1]\r\n  }\r\n}");
    try {
        Await(RulesFileReader::LoadOptionalAsync(bad));
        ADD_FAILURE() << "loaded";
    } catch (const VaultRulesException &e) {
        EXPECT_EQ(e.Message(), bad + " line 3: not valid rules JSON at $.vault.ignore[0].");
    }

    QFile huge(WriteFile("huge.json", "{}"));
    ASSERT_TRUE(huge.resize(RulesFileReader::MaxFileBytes + 1));
    try {
        Await(RulesFileReader::LoadOptionalAsync(huge.fileName()));
        ADD_FAILURE() << "loaded";
    } catch (const RulesFileReadException &e) {
        EXPECT_EQ(e.Message(), huge.fileName() + ": the rules file cannot be read (it is larger than 64 MiB, too large "
                                                 "for a rules file).");
    }

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(Await(RulesFileReader::LoadOptionalAsync(paths[0], stop.get_token())),
                 Tarnwick::Core::OperationCanceled);
}

TEST(RulesValidationTest, AValueIsCheckedAgainstTheRuleForItsName)
{
    const VaultRules rules = RulesFileReader::Parse(QStringLiteral(R"({"vault": {"secrets": {
        "mode": {"allowed": ["a", "b"]},
        "never": {"allowed": []},
        "digits": {"pattern": "^\\d+$"},
        "db-*": {"pattern": "prod"},
        "both": {"allowed": ["x1", "y"], "pattern": "\\d"},
        "free": {"pattern": ""},
        "plain": {}
      }}})"),
                                                    Source);
    struct Case
    {
        const char *name;
        const char *value;
        std::optional<QString> problem;
    };
    const std::vector<Case> cases{
        {"mode", "a", std::nullopt},
        {"mode", "A", "mode must be one of: a, b."},
        {"MODE", "c", "MODE must be one of: a, b."},
        {"never", "", "never must be one of: ."},
        {"digits", "123", std::nullopt},
        {"digits", "12a", "digits does not match the pattern ^\\d+$."},
        {"digits", "", "digits does not match the pattern ^\\d+$."},
        {"DB-User", "my-prod-db", std::nullopt}, // unanchored: anywhere in the value
        {"DB-User", "PROD", "DB-User does not match the pattern prod."},
        {"both", "x1", std::nullopt},
        {"both", "y", "both does not match the pattern \\d."}, // allowed, still checked against the pattern
        {"both", "z9", "both must be one of: x1, y."},
        {"free", "anything", std::nullopt},
        {"plain", "anything", std::nullopt},
        {"unruled", "anything", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.value);
        EXPECT_EQ(ValidateValue(rules, c.name, c.value), c.problem);
    }
}

TEST(RulesValidationTest, ARunawayPatternIsReportedAsTooLongWellWithinASecond)
{
    const VaultRules rules = RulesFileReader::Parse(QStringLiteral(R"({"vault": {"secrets": {
        "nested": {"pattern": "^(a+)+$"},
        "alternation": {"pattern": "^(a|aa)*$"},
        "words": {"pattern": "^(\\w+\\s?)*$"}
      }}})"),
                                                    Source);
    const QString value = QString(40, 'a') + QLatin1Char('!');
    const QString words = QStringLiteral("an honest sentence with many words in it, then a comma");
    struct Case
    {
        const char *name;
        QString value;
        const char *pattern;
    };
    for (const auto &c : {Case{"nested", value, "^(a+)+$"}, Case{"alternation", value, "^(a|aa)*$"},
                          Case{"words", words, "^(\\w+\\s?)*$"}}) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ValidateValue(rules, c.name, c.value),
                  QString::fromUtf8(c.name) + ": the pattern " + c.pattern + " took too long to check.");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    }
}

} // namespace
