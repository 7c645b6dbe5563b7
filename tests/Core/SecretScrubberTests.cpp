#include "Tarnwick.Core/Diagnostics/SecretScrubber.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <random>
#include <thread>
#include <vector>

using Tarnwick::Core::SecretScrubber;

namespace {

struct ScrubCase
{
    const char *what;
    QString text;
    QString expected;
};

QString Lone(char16_t surrogate)
{
    return QString(QChar(surrogate));
}

const std::vector<ScrubCase> &Cases()
{
    static const std::vector<ScrubCase> cases = {
        {"nothing to mask", u"2026-01-01 [Azure] GET myvault.vault.azure.net/secrets/db 200 in 12 ms"_qs,
         u"2026-01-01 [Azure] GET myvault.vault.azure.net/secrets/db 200 in 12 ms"_qs},
        {"nothing to mask, other scripts", u"Schlüssel «名前» 😀 ok"_qs, u"Schlüssel «名前» 😀 ok"_qs},

        {"header with colon and Bearer", u"Authorization: Bearer abc.def-123 next"_qs, u"Authorization: *** next"_qs},
        {"header in lower case with = and Basic", u"authorization=Basic dXNlcjpwYXNz"_qs, u"authorization=***"_qs},
        {"header credential ends at comma", u"Authorization: Bearer abc,Accept: json"_qs,
         u"Authorization: ***,Accept: json"_qs},
        {"header credential ends at semicolon", u"Authorization=xyz;path=/"_qs, u"Authorization=***;path=/"_qs},
        {"header name and colon at the end", u"headers: Authorization:"_qs, u"headers: Authorization:"_qs},
        {"header name, colon, Bearer and nothing", u"Authorization: Bearer"_qs, u"Authorization: ***"_qs},
        {"header spans a line break", u"Authorization:\nfirst second"_qs, u"Authorization:\n*** second"_qs},
        {"header needs a word start", u"XAuthorization: abc"_qs, u"XAuthorization: abc"_qs},

        {"header credential in quotes", u"Authorization: \"Bearer abc def\" next"_qs,
         u"Authorization: \"***\" next"_qs},
        {"header as a JSON property", uR"({"Authorization": "Bearer abc", "x": 1})"_qs,
         uR"({"Authorization": "***", "x": 1})"_qs},

        {"bare bearer token", u"sent bearer abc~+/9== to"_qs, u"sent Bearer *** to"_qs},
        // Superscripts and Roman numerals are numbers but not word characters: a word starts after them.
        {"scheme word after a superscript", u"x\u00B2Bearer abc123 end"_qs, u"x\u00B2Bearer *** end"_qs},
        {"key after a Roman numeral", u"\u2167password=abc;"_qs, u"\u2167password=***;"_qs},
        {"key after a combining mark", u"e\u0301password=abc;"_qs, u"e\u0301password=abc;"_qs},

        {"web token", u"id eyJhbGciOi.eyJzdWIiOi.sig_-9 end"_qs, u"id *** end"_qs},
        {"web token with empty signature", u"t=eyJhbGciOi.eyJzdWIiOi."_qs, u"t=***"_qs},
        {"web token in capitals", u"id EYJhbGciOi.eyJzdWIiOi.sig end"_qs, u"id EYJhbGciOi.eyJzdWIiOi.sig end"_qs},
        {"web token first part too short", u"id eyJhbGc.eyJzdWIiOi.sig end"_qs, u"id eyJhbGc.eyJzdWIiOi.sig end"_qs},
        {"web token second part too short", u"id eyJhbGciOi.eyJz.sig end"_qs, u"id eyJhbGciOi.eyJz.sig end"_qs},

        {"URL password", u"open https://admin:p4ss!@db.example.com/x"_qs,
         u"open https://admin:***@db.example.com/x"_qs},
        {"URL user without password", u"open https://admin@db.example.com:5432/x"_qs,
         u"open https://admin@db.example.com:5432/x"_qs},
        {"URL password without a user name", u"cache rediss://:Hunter2Secret@cache.example.net:6380/0"_qs,
         u"cache rediss://:***@cache.example.net:6380/0"_qs},
        {"URL host and port, IPv6 literals",
         u"http://db.example.com:5432/x https://[::1]:8443/y [fe80::1]:443 ftp://:21"_qs,
         u"http://db.example.com:5432/x https://[::1]:8443/y [fe80::1]:443 ftp://:21"_qs},

        {"JSON names in any case, escaped quote", uR"({"Value":"a\"b","PASSWORD" : "x","client_secret":"y"})"_qs,
         uR"({"Value":"***","PASSWORD":"***","client_secret":"***"})"_qs},
        {"JSON name only containing a listed word", uR"({"secretName":"db-password"})"_qs,
         uR"({"secretName":"db-password"})"_qs},
        {"JSON non-string values", uR"({"password":12345,"token":true,"secret":null,"value":false})"_qs,
         uR"({"password":12345,"token":true,"secret":null,"value":false})"_qs},
        {"JSON string holding a key=value secret", uR"({"connection":"Server=db;Password=hunter2;"})"_qs,
         uR"({"connection":"Server=db;Password=***;"})"_qs},

        {"key at a word start", u"password=a1 Db.Password=b2"_qs, u"password=*** Db.Password=***"_qs},
        {"key inside a word", u"DbPassword=a1 Db_Password=b2"_qs, u"DbPassword=a1 Db_Password=b2"_qs},
        {"key words with one space", u"Shared Access Key=abc;x"_qs, u"Shared Access Key=***;x"_qs},
        {"key words with two spaces", u"Shared  Access Key=abc;x"_qs, u"Shared  Access Key=abc;x"_qs},
        {"quoted values, quotes included", uR"(pwd = "a b"; secret='c d', x)"_qs, uR"(pwd = ***; secret=***, x)"_qs},
        {"query string", u"/cb?code=abc&state=xyz&sig=def&x=1"_qs, u"/cb?code=***&state=xyz&sig=***&x=1"_qs},
        // U+180E is no longer white space: it does not end a value.
        {"Mongolian vowel separator inside a value", u"password=abc\u180Edef; x"_qs, u"password=***; x"_qs},
        {"password with a colon", u"user: app password: hunter2 next"_qs, u"user: app password: *** next"_qs},
        {"value on the next line", u"password:\n  Hunter2Secret\nnext"_qs, u"password:\n  ***\nnext"_qs},
        // An empty value never takes the key or JSON name below it.
        {"empty YAML value above a key", u"auth:\n  password:\n  client_secret: v"_qs,
         u"auth:\n  password:\n  client_secret: ***"_qs},
        {"empty INI value above a key", u"[db]\r\npassword =\r\nsecret = v"_qs,
         u"[db]\r\npassword =\r\nsecret = ***"_qs},
        {"empty value above a key with a colon", u"pwd=\npassword: v"_qs, u"pwd=\npassword: ***"_qs},
        {"empty value above a JSON name", u"pwd=\n{\"password\": \"v\"}"_qs, u"pwd=\n{\"password\":\"***\"}"_qs},
        {"header name at a line's end above JSON", u"Authorization:\r\n\r\n{\"password\": \"v\"}"_qs,
         u"Authorization:\r\n\r\n{\"password\":\"***\"}"_qs},
        {"generic words keep their colon text", u"Status code: 404, token: none"_qs,
         u"Status code: 404, token: none"_qs},

        // A scheme word just before a key and its value: the value is masked whole.
        {"scheme word ends the line before an unlisted key", u"AUTH_SCHEME=Bearer\nDB_PASSWORD=Hunter2Secret\nX=1"_qs,
         u"AUTH_SCHEME=Bearer ***\nX=1"_qs},
        {"scheme word before a key=value", u"Bearer pwd=Hunter2Secret next"_qs, u"Bearer pwd=*** next"_qs},
        {"scheme word before a key with a colon", u"scheme Bearer\n  password: Hunter2Secret"_qs,
         u"scheme Bearer\n  password: ***"_qs},
        {"scheme word before a generic key", u"bearer token=Hunter2Secret&x=1"_qs, u"bearer token=***&x=1"_qs},
        {"scheme word before a quoted value", uR"(Bearer DB_PASSWORD="Hunter 2 Secret" next)"_qs,
         u"Bearer *** next"_qs},
        {"header scheme word before a key", u"Authorization: Bearer password: Hunter2Secret"_qs,
         u"Authorization: *** password: ***"_qs},
        {"scheme word before a dotted key with a colon", u"Bearer db.password: Hunter2Secret next"_qs,
         u"Bearer ***password: *** next"_qs},
        {"scheme word over a prefixed key with spaced =",
         u"AUTH_SCHEME=Bearer\nspring.datasource.password = Hunter2Secret"_qs,
         u"AUTH_SCHEME=Bearer ***password = ***"_qs},
        {"scheme word before a dashed switch", u"scheme: Bearer --password: Hunter2Secret"_qs,
         u"scheme: Bearer ***password: ***"_qs},
        {"header scheme word before a dotted key", u"Authorization: Bearer db.password: Hunter2Secret"_qs,
         u"Authorization: ***password: ***"_qs},
        // A key whose value adjoins it inside the credential leaves none of the credential out.
        {"header key with a value cut by &", u"Authorization: Basic svc.password=Hunter2&Secret"_qs,
         u"Authorization: ***"_qs},
        {"header key with a value cut by a quote", u"Authorization: Bearer db.password=it's-a-Hunter2"_qs,
         u"Authorization: ***"_qs},
        {"header key with a colon and &", u"Authorization: Bearer abc.pwd:p&ssHunter2"_qs, u"Authorization: ***"_qs},
        {"header key with an unclosed quote", u"Authorization: Bearer db.password=\"Hunter2Secret"_qs,
         u"Authorization: ***"_qs},
        {"header key with an empty value", u"Authorization: Bearer eyJhbGciOi.x-token=&Hunter2Secret"_qs,
         u"Authorization: ***"_qs},
        {"header key with a quoted value", u"Authorization: Bearer db.password=\"Hunter2 Secret\" next"_qs,
         u"Authorization: *** next"_qs},
        {"bearer token padding before a bracket", u"(Bearer abc+/9==) next"_qs, u"(Bearer ***) next"_qs},

        {"PEM private key",
         u"key -----BEGIN RSA PRIVATE KEY-----\nMIIEow\nAKCA\n-----END RSA PRIVATE KEY-----\nnext"_qs,
         u"key -----BEGIN RSA PRIVATE KEY-----***-----END RSA PRIVATE KEY-----\nnext"_qs},
        {"PEM private key in escaped JSON",
         uR"({"k":"-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n"})"_qs,
         uR"({"k":"-----BEGIN PRIVATE KEY-----***-----END PRIVATE KEY-----\n"})"_qs},
        {"PEM private key cut short", u"-----BEGIN OPENSSH PRIVATE KEY-----\nb3Blbn"_qs,
         u"-----BEGIN OPENSSH PRIVATE KEY-----***"_qs},
        {"PEM public key", u"-----BEGIN PUBLIC KEY-----\nMIIB\n-----END PUBLIC KEY-----"_qs,
         u"-----BEGIN PUBLIC KEY-----\nMIIB\n-----END PUBLIC KEY-----"_qs},

        {"duplicate key", u"Violation. The duplicate key value is (42, north). Done"_qs,
         u"Violation. The duplicate key value is (...). Done"_qs},
        {"two duplicate keys collapse",
         u"The duplicate key value is (42, north).\nnext\nThe duplicate key value is (7, south).\nend"_qs,
         u"The duplicate key value is (...).\nend"_qs},
        {"truncated value", u"column 'C'. Truncated value: 'top secret'. Stop"_qs,
         u"column 'C'. Truncated value: '...'. Stop"_qs},
        {"converted value", u"Conversion failed when converting the nvarchar value 'abc' to data type int."_qs,
         u"Conversion failed when converting the nvarchar value '...' to data type int."_qs},
        {"database words are case-sensitive", u"the duplicate key value is (42)."_qs,
         u"the duplicate key value is (42)."_qs},

        // One pass would leave a text that a second pass changes again; Scrub settles it.
        {"quoted value followed by value characters", uR"(connect(password="hunter2"))"_qs, u"connect(password=***"_qs},
        {"URL password masked by key=value first", uR"(x://u:pwd="a b"@host)"_qs, u"x://u:***@host"_qs},
        {"JSON string closed once its key=value is masked", uR"({"secret":"pwd=a\")"_qs, uR"({"secret":"***")"_qs},
        {"conversion inside a truncated value", u"Truncated value: 'converting the int value 'x' to"_qs,
         u"Truncated value: '...'...' to"_qs},

        {"lone surrogate inside a value", u"pwd=ab"_qs + Lone(0xD800) + u"cd;"_qs, u"pwd=***;"_qs},
        {"lone surrogate elsewhere", u"a"_qs + Lone(0xDC00) + u"b"_qs, u"a\uFFFDb"_qs},
    };
    return cases;
}

} // namespace

TEST(SecretScrubberTests, MasksEachKindOfSecret)
{
    for (const ScrubCase &c : Cases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SecretScrubber::Scrub(c.text), c.expected);
    }
}

TEST(SecretScrubberTests, ScrubbingAScrubbedTextChangesNothing)
{
    for (const ScrubCase &c : Cases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SecretScrubber::Scrub(c.expected), c.expected);
    }

    // Random texts made of the fragments the expressions look for, so that masks land next to
    // quotes, slashes and other masks.
    const QStringList fragments = {
        u"pwd="_qs,
        u"password"_qs,
        u"="_qs,
        u"\""_qs,
        u"'"_qs,
        u"://u:"_qs,
        u"@"_qs,
        u"/"_qs,
        u" "_qs,
        u"\n"_qs,
        u"Bearer "_qs,
        u"eyJabcdef"_qs,
        u"."_qs,
        u"abcdefg"_qs,
        u"\"password\":"_qs,
        u":"_qs,
        u"\\"_qs,
        u")"_qs,
        u"("_qs,
        u"Authorization: "_qs,
        u"***"_qs,
        u","_qs,
        u";"_qs,
        u"&"_qs,
        u"sig="_qs,
        u"token"_qs,
        u"The duplicate key value is ("_qs,
        u")."_qs,
        u"Truncated value: '"_qs,
        u"'."_qs,
        u"converting the int value '"_qs,
        u"' to"_qs,
        u"\"value\""_qs,
        u"Basic "_qs,
        u"é"_qs,
    };
    std::mt19937 random(20260101);
    for (int i = 0; i < 20000; ++i) {
        QString text;
        const int count = 1 + int(random() % 14);
        for (int j = 0; j < count; ++j)
            text += fragments[qsizetype(random() % fragments.size())];
        const QString once = SecretScrubber::Scrub(text);
        ASSERT_EQ(SecretScrubber::Scrub(once), once) << text.toStdString();
        ASSERT_FALSE(once.startsWith(u"[text removed")) << text.toStdString();
    }
}

TEST(SecretScrubberTests, AKeysValueAfterTheSchemeWordIsMaskedWhole)
{
    // Every scheme word before every kind of key, in a question, a pasted .env or a log line.
    for (const QString &scheme : {u"Bearer "_qs, u"bearer\n"_qs, u"AUTH_SCHEME=Bearer\n"_qs, u"scheme Bearer\n  "_qs,
                                  u"Authorization: Bearer "_qs}) {
        for (const QString &key : {u"pwd="_qs, u"password: "_qs, u"DB_PASSWORD="_qs, u"api key = "_qs, u"token="_qs,
                                   u"Db.Password="_qs, u"x-"_qs}) {
            for (const QString &end : {QString(), u" next"_qs, u"\nX=1"_qs, u";x"_qs}) {
                const QString text = scheme + key + u"Hunter2Secret"_qs + end;
                SCOPED_TRACE(text.toStdString());
                const QString scrubbed = SecretScrubber::Scrub(text);
                EXPECT_FALSE(scrubbed.contains(u"Hunter"_qs)) << scrubbed.toStdString();
                EXPECT_FALSE(scrubbed.contains(u"Secret"_qs)) << scrubbed.toStdString();
                EXPECT_TRUE(scrubbed.endsWith(end)) << scrubbed.toStdString();
            }
        }
    }
}

TEST(SecretScrubberTests, AValueMaskedOnItsOwnStaysMaskedAfterTheSchemeWord)
{
    // Whatever leads up to the key word (another key's "=" too) and whichever separator follows
    // it, the scheme word before it (on the line or the one above) never lets through a value the
    // key would hide.
    const QStringList keys = {u"password"_qs,
                              u"pwd"_qs,
                              u"Db.Password"_qs,
                              u"db-password"_qs,
                              u"db/password"_qs,
                              u"--password"_qs,
                              u"spring.datasource.password"_qs,
                              u"api key"_qs,
                              u"x-api_key"_qs,
                              u"client_secret"_qs,
                              u"token"_qs,
                              u"app.token"_qs,
                              u"sig"_qs,
                              u"X=password"_qs,
                              u"DB_ARGS=--password"_qs,
                              u"X=db.password"_qs,
                              u"X=client_secret"_qs,
                              u"X=app.token"_qs};
    const QStringList separators = {u"="_qs, u":"_qs, u" = "_qs};
    const QStringList schemes = {u"Bearer "_qs,         u"bearer\n"_qs,          u"AUTH_SCHEME=Bearer\n"_qs,
                                 u"scheme: Bearer "_qs, u"scheme Bearer\n  "_qs, u"Authorization: Bearer "_qs};
    int maskedAlone = 0;
    for (const QString &key : keys) {
        for (const QString &separator : separators) {
            const QString pair = key + separator + u"Hunter2Secret"_qs;
            // The generic words (token, sig) take only "=": "token: the request failed" is no
            // credential, with or without the scheme word.
            if (SecretScrubber::Scrub(pair).contains(u"Hunter2"_qs))
                continue;
            ++maskedAlone;
            for (const QString &scheme : schemes) {
                for (const QString &end : {QString(), u" next"_qs, u"\nX=1"_qs}) {
                    const QString text = scheme + pair + end;
                    SCOPED_TRACE(text.toStdString());
                    const QString scrubbed = SecretScrubber::Scrub(text);
                    EXPECT_FALSE(scrubbed.contains(u"Hunter2"_qs)) << scrubbed.toStdString();
                    EXPECT_TRUE(scrubbed.endsWith(end)) << scrubbed.toStdString();
                }
            }
        }
    }
    // Every key form with each of the three separators, but the generic words with ":".
    EXPECT_EQ(maskedAlone, 18 * 3 - 4);
}

TEST(SecretScrubberTests, AKeyInsideAnAuthorizationCredentialLetsNoneOfItOut)
{
    // Two rules hold together for a key inside the credential: the credential, the run up to the
    // first white space, comma or semicolon, stays masked whole; and what the key and its value
    // hide on their own stays hidden after the header's lead-in.
    const QStringList leadIns = {u"Authorization: Bearer "_qs,  u"Authorization: Basic "_qs,
                                 u"authorization=bearer "_qs,   u"Authorization: "_qs,
                                 u"Authorization:\n"_qs,        u"\"Authorization\": Bearer "_qs,
                                 u"x Authorization:Bearer\t"_qs};
    const QStringList keys = {
        u"db.password"_qs, u"svc.pwd"_qs,        u"x-token"_qs,        u"--client_secret"_qs,
        u"a/api_key"_qs,   u"eyJhbGciOi.sig"_qs, u"X=access_token"_qs, u"app.shared access key"_qs};
    const QStringList separators = {u"="_qs, u":"_qs, u" = "_qs, u": "_qs};
    const QStringList values = {u"Hunter2&Secret"_qs,     u"it's-a-Hunter2"_qs,   u"\"Hunter2Secret"_qs,
                                u"\"Hunter2 Secret\""_qs, u"'Hunter2 Secret'"_qs, u"Hunter2,Secret"_qs,
                                u"&Hunter2Secret"_qs,     u"p&ssHunter2"_qs,      u"Hunter2\"Secret"_qs};
    for (const QString &leadIn : leadIns) {
        for (const QString &key : keys) {
            for (const QString &separator : separators) {
                for (const QString &value : values) {
                    for (const QString &end : {QString(), u" next"_qs, u";x"_qs}) {
                        const QString pair = key + separator + value + end;
                        const QString text = leadIn + pair;
                        qsizetype runEnd = 0;
                        while (runEnd < pair.size() && !pair[runEnd].isSpace() && pair[runEnd] != u',' &&
                               pair[runEnd] != u';')
                            ++runEnd;
                        const QString credential = pair.first(runEnd);
                        const QString alone = SecretScrubber::Scrub(pair);
                        const QString scrubbed = SecretScrubber::Scrub(text);
                        SCOPED_TRACE(text.toStdString());
                        for (const QString &part : {u"Hunter2"_qs, u"Secret"_qs}) {
                            if (credential.contains(part) || (pair.contains(part) && !alone.contains(part))) {
                                EXPECT_FALSE(scrubbed.contains(part)) << scrubbed.toStdString();
                            }
                        }
                        EXPECT_TRUE(scrubbed.endsWith(end)) << scrubbed.toStdString();
                    }
                }
            }
        }
    }
}

TEST(SecretScrubberTests, NullAndEmptyGiveTheEmptyText)
{
    EXPECT_TRUE(SecretScrubber::Scrub(QString()).isEmpty());
    EXPECT_TRUE(SecretScrubber::Scrub(u""_qs).isEmpty());
}

TEST(SecretScrubberTests, TextTheEngineGivesUpOnIsRemovedWhole)
{
    // The JSON value is too long for the matcher's memory limit: the text cannot be checked,
    // so none of it may pass.
    const QString text = u"{\"password\":\""_qs + QString(6'000'000, u'x') + u"\"}"_qs;
    EXPECT_EQ(SecretScrubber::Scrub(text), u"[text removed: it could not be checked for secrets]"_qs);

    // The same shape at an ordinary size is simply masked.
    EXPECT_EQ(SecretScrubber::Scrub(u"{\"password\":\""_qs + QString(100'000, u'x') + u"\"}"_qs),
              u"{\"password\":\"***\"}"_qs);
}

TEST(SecretScrubberTests, LongTextsOfMatchOpeningsScrubWithinTheBudget)
{
    // Each shape once made the matcher rescan the rest of the text from every opening, so that
    // these texts ran out of the work budget (and were removed) rather than come back checked.
    for (const QString &unit : {u"eyJAAAAAA-"_qs, u"The duplicate key value is ("_qs, u"Truncated value: '"_qs,
                                u"converting the int value '"_qs, u"Authorization: "_qs}) {
        SCOPED_TRACE(unit.toStdString());
        QString text;
        while (text.size() < 128 * 1024)
            text += unit;
        text += u").'. ' to"_qs;
        const QString scrubbed = SecretScrubber::Scrub(text);
        EXPECT_FALSE(scrubbed.startsWith(u"[text removed"_qs));
    }
}

TEST(SecretScrubberTests, TextPastTheWorkBudgetIsRemovedWhole)
{
    EXPECT_EQ(SecretScrubber::Scrub(u"password=hunter2"_qs, std::chrono::nanoseconds(0)),
              u"[text removed: it could not be checked for secrets]"_qs);
    EXPECT_EQ(SecretScrubber::Scrub(u"password=hunter2"_qs, std::chrono::seconds(1)), u"password=***"_qs);
}

TEST(SecretScrubberTests, WithoutSqlValuesLeavesCredentials)
{
    EXPECT_EQ(SecretScrubber::WithoutSqlValues(u"pwd=x The duplicate key value is (1)."_qs),
              u"pwd=x The duplicate key value is (...)."_qs);
}

TEST(SecretScrubberTests, ManyThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                for (const ScrubCase &c : Cases()) {
                    if (SecretScrubber::Scrub(c.text) != c.expected)
                        ++wrong[t];
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int count : wrong)
        EXPECT_EQ(count, 0);
}
