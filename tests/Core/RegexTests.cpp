#include "Tarnwick.Core/Text/Regex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace Tarnwick::Core::Text;

namespace {

Regex Compiled(const QString &pattern, RegexOptions options = {})
{
    RegexCompileResult compiled = Regex::Compile(pattern, options);
    if (!compiled)
        ADD_FAILURE() << "does not compile: " << pattern.toStdString() << ": " << compiled.error.message.toStdString();
    return *compiled.regex;
}

RegexOptions IgnoreCase()
{
    RegexOptions options;
    options.ignoreCase = true;
    return options;
}

} // namespace

TEST(RegexTests, WordClassesAndBoundariesAreUnicode)
{
    struct Case
    {
        const char16_t *pattern;
        const char16_t *text;
        bool matches;
    };
    const std::vector<Case> cases = {
        {u"^\\w+$", u"Größe", true},
        {u"^\\w+$", u"名前_1", true},
        {u"^\\w+$", u"a-b", false},
        {u"\\bpassword", u"épassword", false}, // é is a letter, so no word start before "p"
        {u"\\bpassword", u"-password", true},
        {u"^\\s$", u"\u00A0", true}, // no-break space
        {u"^\\d$", u"\u0663", true}, // Arabic-Indic three
        {u"^.$", u"😀", true},        // one character, two UTF-16 units
        {u"^.$", u"\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.pattern).toStdString() + " on " + QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(Compiled(QString::fromUtf16(c.pattern)).Match(QString::fromUtf16(c.text)).IsMatched(), c.matches);
    }
}

TEST(RegexTests, OptionsChangeCaseAndDot)
{
    EXPECT_FALSE(Compiled(u"straße"_qs).Match(u"STRASSE"_qs).IsMatched());
    EXPECT_TRUE(Compiled(u"größe"_qs, IgnoreCase()).Match(u"GRÖßE"_qs).IsMatched());
    EXPECT_TRUE(Compiled(u"bearer"_qs, IgnoreCase()).Match(u"BeArEr"_qs).IsMatched());

    RegexOptions dotAll;
    dotAll.dotAll = true;
    EXPECT_FALSE(Compiled(u"a.b"_qs).Match(u"a\nb"_qs).IsMatched());
    EXPECT_TRUE(Compiled(u"a.b"_qs, dotAll).Match(u"a\nb"_qs).IsMatched());
    // Only "\n" ends a line: "." still takes a carriage return.
    EXPECT_TRUE(Compiled(u"a.b"_qs).Match(u"a\rb"_qs).IsMatched());
}

TEST(RegexTests, CompileErrorGivesEngineMessageAndOffset)
{
    struct Case
    {
        QString pattern;
        qsizetype offset;
    };
    const std::vector<Case> cases = {
        {u"abc(def"_qs, 7}, {u"ab[c"_qs, 4}, {u"(?<name>a)(?<name>b)"_qs, 18},
        {u"😀+*"_qs, 3},  // offsets count UTF-16 units
        {u"a\\C"_qs, 3}, // refused: it could split a surrogate pair
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern.toStdString());
        RegexCompileResult compiled = Regex::Compile(c.pattern);
        ASSERT_FALSE(compiled);
        EXPECT_FALSE(compiled.error.message.isEmpty());
        EXPECT_EQ(compiled.error.offset, c.offset) << compiled.error.message.toStdString();
    }
    EXPECT_EQ(Regex::Compile(u"abc(def"_qs).error.message, u"missing closing parenthesis"_qs);
}

TEST(RegexTests, CatastrophicBacktrackingEndsAsTooLong)
{
    const Regex regex = Compiled(u"(a+)+$"_qs);
    const QString text = QString(40, u'a') + u'b';

    const auto started = std::chrono::steady_clock::now();
    const RegexMatch match = regex.Match(text);
    EXPECT_EQ(match.Status(), RegexStatus::TooLong);
    EXPECT_FALSE(match.Error().isEmpty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

    const RegexReplaceResult replaced = regex.Replace(text, u"x");
    EXPECT_EQ(replaced.status, RegexStatus::TooLong);
    EXPECT_TRUE(replaced.text.isEmpty());

    // The same pattern still answers ordinary questions.
    EXPECT_TRUE(regex.Match(u"aaaa"_qs).IsMatched());
    EXPECT_EQ(regex.Match(u"aab"_qs).Status(), RegexStatus::NoMatch);
}

TEST(RegexTests, MatchLimitIsTheExpressionsOwn)
{
    RegexOptions tight;
    tight.matchLimit = 1000;
    const QString text = QString(16, u'a') + u'b';
    EXPECT_EQ(Compiled(u"(a+)+$"_qs, tight).Match(text).Status(), RegexStatus::TooLong);
    EXPECT_EQ(Compiled(u"(a+)+$"_qs).Match(text).Status(), RegexStatus::NoMatch);
}

TEST(RegexTests, MemoryLimitEndsAsTooLong)
{
    // Each repetition of the group is a backtracking point; a long subject needs more memory
    // than the limit allows.
    RegexOptions tight;
    tight.memoryLimitKiB = 64;
    const QString text = u'"' + QString(200'000, u'x') + u'"';
    EXPECT_EQ(Compiled(u"\"(?:[^\"\\\\]|\\\\.)*\""_qs, tight).Match(text).Status(), RegexStatus::TooLong);
    EXPECT_TRUE(Compiled(u"\"(?:[^\"\\\\]|\\\\.)*\""_qs).Match(text).IsMatched());
}

TEST(RegexTests, ABudgetStopsAMatchThatRescansTheTextFromEveryStart)
{
    // Each "x" starts a run that reaches the end of the text before the missing dot is known:
    // within the per-start limits, but a few seconds in all for this text.
    RegexOptions budgeted;
    budgeted.budgeted = true;
    const Regex regex = Compiled(u"x[a-z-]{5,}\\."_qs, budgeted);
    QString text;
    while (text.size() < 512 * 1024)
        text += u"xaaaaa-"_qs;

    RegexBudget budget(std::chrono::milliseconds(20));
    EXPECT_EQ(regex.Replace(text, u"*", &budget).status, RegexStatus::TooLong);
    // A spent budget stops the next call at once; without one the expression is unchanged.
    EXPECT_EQ(regex.Replace(u"xabcdef."_qs, u"*", &budget).status, RegexStatus::TooLong);
    EXPECT_EQ(regex.Replace(u"xabcdef."_qs, u"*").text, u"*"_qs);
}

TEST(RegexTests, CapturesByNumberAndName)
{
    const Regex regex = Compiled(u"(?<key>\\w+)=(?<value>\\w+)?;"_qs);
    EXPECT_EQ(regex.GroupCount(), 2);
    EXPECT_EQ(regex.GroupNumber(u"value"), 2);
    EXPECT_EQ(regex.GroupNumber(u"other"), -1);

    const RegexMatch match = regex.Match(u"x; user=ann; key=;"_qs, 2);
    ASSERT_TRUE(match.IsMatched());
    EXPECT_EQ(match.Start(), 3);
    EXPECT_EQ(match.End(), 12);
    EXPECT_EQ(match.Captured(), u"user=ann;"_qs);
    EXPECT_EQ(match.Captured(u"key"), u"user"_qs);
    EXPECT_EQ(match.Captured(2), u"ann"_qs);

    const RegexMatch unset = regex.Match(u"key=;"_qs);
    ASSERT_TRUE(unset.IsMatched());
    EXPECT_EQ(unset.Start(2), -1);
    EXPECT_TRUE(unset.Captured(u"value").isEmpty());
}

TEST(RegexTests, ReplaceInsertsNamedGroupsAndKeepsTheRestLiteral)
{
    struct Case
    {
        QString pattern;
        QString text;
        QString replacement;
        QString expected;
        qsizetype replaced;
    };
    const std::vector<Case> cases = {
        {u"(?<key>\\w+)=\\w+"_qs, u"a=1; b=2"_qs, u"${key}=***"_qs, u"a=***; b=***"_qs, 2},
        {u"(?<key>\\w+)=(\\w+)"_qs, u"a=1"_qs, u"${2}:${1}"_qs, u"1:a"_qs, 1},
        // Only "${group}" is special; $1, $$, unknown names and an open brace stay as written.
        {u"(?<key>\\w+)=\\w+"_qs, u"a=1"_qs, u"$1 $$ ${nope} ${9} ${key"_qs, u"$1 $$ ${nope} ${9} ${key"_qs, 1},
        {u"(?<opt>x)?y"_qs, u"y xy"_qs, u"[${opt}]"_qs, u"[] [x]"_qs, 2},
        {u"\\d+"_qs, u"no digits"_qs, u"#"_qs, u"no digits"_qs, 0},
        // Empty matches advance one character at a time, a surrogate pair counting as one.
        {u"x*"_qs, u"a😀x"_qs, u"-"_qs, u"-a-😀--"_qs, 4},
        {u"é"_qs, u"cliché café"_qs, u"e"_qs, u"cliche cafe"_qs, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.pattern + u" on "_qs + c.text).toStdString());
        const RegexReplaceResult result = Compiled(c.pattern).Replace(c.text, c.replacement);
        EXPECT_EQ(result.status, c.replaced ? RegexStatus::Matched : RegexStatus::NoMatch);
        EXPECT_EQ(result.text, c.expected);
        EXPECT_EQ(result.replaced, c.replaced);
    }
}

TEST(RegexTests, LoneSurrogatesNeitherFailNorMatch)
{
    const QString text = u"ab"_qs + QChar(0xD800) + u"cd"_qs;
    const Regex regex = Compiled(u"\\w+"_qs);
    const RegexReplaceResult result = regex.Replace(text, u"*");
    EXPECT_EQ(result.status, RegexStatus::Matched);
    EXPECT_EQ(result.text, u"*"_qs + QChar(0xD800) + u"*"_qs);
}

TEST(RegexTests, OneExpressionServesManyThreads)
{
    const Regex regex = Compiled(u"(?<key>token)=(?:[^;]+)"_qs, IgnoreCase());
    const QString text = QStringLiteral("a=1;Token=abc;b=2;TOKEN=def");
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if (regex.Replace(text, u"${key}=***").text != u"a=1;Token=***;b=2;TOKEN=***")
                    ++wrong[t];
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int count : wrong)
        EXPECT_EQ(count, 0);
}
