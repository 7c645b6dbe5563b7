#include "Tarnwick.Vault/Rules/LenientJsonReader.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Tarnwick::Vault;

namespace {

// Reads the whole text, skipping every value; answers the fault, if any.
std::optional<LenientJsonException> ReadAll(const QString &text)
{
    try {
        LenientJsonReader reader(text);
        reader.Skip();
        reader.ReadEnd();
        return std::nullopt;
    } catch (const LenientJsonException &e) {
        return e;
    }
}

TEST(LenientJsonTest, TakesCommentsTrailingCommasAndAByteOrderMark)
{
    const std::vector<QString> good{
        "{}",
        "  null  ",
        QString(QChar(0xfeff)) + "{\"a\": 1}",
        "// lead\n{ /* inner */ \"a\" /* x */ : [1, 2, ], // tail\n \"b\": {\"c\": -0.5e+3,},\n}\n// end",
        "[true, false, null, \"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\", 0, -1, 1.25, 2E-2, {}, [], ]",
        "/**/{}/* a * b **/",
    };
    for (const QString &text : good) {
        SCOPED_TRACE(text.toStdString());
        const auto fault = ReadAll(text);
        EXPECT_FALSE(fault.has_value()) << (fault ? fault->what() : "");
    }
}

TEST(LenientJsonTest, AFaultNamesItsLinePositionAndPath)
{
    struct Case
    {
        QString text;
        int line;
        int column;
        QString path;
    };
    const std::vector<Case> cases{
        {"", 1, 1, ""},
        {"  \n  ", 2, 3, ""},
        {"{\"a\": 1} x", 1, 10, "$"},
        {"{a: 1}", 1, 2, "$"},
        {"{'a': 1}", 1, 2, "$"},
        {"{\"a\": [1, 2,, 3]}", 1, 13, "$.a[2]"},
        {"[,]", 1, 2, "$[0]"},
        {"{,}", 1, 2, "$"},
        {"{\"a\": 1,,}", 1, 9, "$.a"},
        {"{\"a\": 1 \"b\": 2}", 1, 9, "$.a"},
        {"{\"a\" 1}", 1, 6, "$.a"},
        {"{\"a\": tru}", 1, 7, "$.a"},
        {"{\"a\": True}", 1, 7, "$.a"},
        {"{\"a\": 01}", 1, 8, "$.a"},
        {"{\"a\": -}", 1, 7, "$.a"},
        {"{\"a\": 1.}", 1, 7, "$.a"},
        {"{\"a\": 1e}", 1, 7, "$.a"},
        {"{\"a\": \"x\\q\"}", 1, 9, "$.a"},
        {"{\"a\": \"\\u12g4\"}", 1, 8, "$.a"},
        {"{\"a\": \"line\nbreak\"}", 1, 7, "$.a"},
        {"{\"a\": \"tab\there\"}", 1, 11, "$.a"},
        {"{\n  \"a\": \"never closed\n}", 2, 8, "$.a"},
        {"{\n /* never closed\n }", 2, 2, "$"},
        {"{\"a\": / 1}", 1, 7, "$.a"},
        {"{\"a\": [1, 2", 1, 12, "$.a[1]"},
        {"{\"a\": {\"b\": 1", 1, 14, "$.a.b"},
        {"{\"a\"", 1, 5, "$.a"},
        {"{\"a\":", 1, 6, "$.a"},
        {"\r\n\r\n{\"vault\": {\"secrets\": {\"db-*\": {\"allowed\": [\"a\", \"b\", x]}}}}", 3, 55,
         "$.vault.secrets['db-*'].allowed[2]"},
        {"{\"x y\": {\"it's\": {\"a\\\\b\": ?}}}", 1, 27, "$['x y']['it\\'s']['a\\\\b']"},
        {"{\"\": [?]}", 1, 7, "$[''][0]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto fault = ReadAll(c.text);
        ASSERT_TRUE(fault.has_value());
        EXPECT_EQ(fault->Line(), c.line) << fault->what();
        EXPECT_EQ(fault->Column(), c.column) << fault->what();
        EXPECT_EQ(fault->Path(), c.path) << fault->what();
        EXPECT_FALSE(fault->Description().isEmpty());
    }
}

TEST(LenientJsonTest, ReadsTextsWithTheirEscapes)
{
    const QString text = "[\"caf\\u00e9 \\ud83d\\ude00\\t\\\"q\\\" \\/\", \"plain\"]";
    LenientJsonReader reader(text);
    reader.BeginArray();
    ASSERT_TRUE(reader.NextElement());
    EXPECT_EQ(reader.ReadString(), QString::fromUtf8("café 😀\t\"q\" /"));
    ASSERT_TRUE(reader.NextElement());
    EXPECT_EQ(reader.ReadString(), "plain");
    EXPECT_FALSE(reader.NextElement());
    reader.ReadEnd();
}

TEST(LenientJsonTest, NestingIsBoundedSoAHostileTextCannotExhaustTheStack)
{
    const int limit = LenientJsonReader::MaxDepth;
    EXPECT_FALSE(ReadAll(QString(limit, '[') + QString(limit, ']')).has_value());

    const auto tooDeep = ReadAll(QString(limit + 1, '[') + QString(limit + 1, ']'));
    ASSERT_TRUE(tooDeep.has_value());
    EXPECT_EQ(tooDeep->Column(), limit + 1);

    const auto start = std::chrono::steady_clock::now();
    const auto hostile = ReadAll(QString(5'000'000, '[') + QString(5'000'000, '{'));
    ASSERT_TRUE(hostile.has_value());
    EXPECT_EQ(hostile->Column(), limit + 1);
    // About a tenth of a second on a quiet machine: a bound far above it fails only a reader that
    // walks the whole text again and again, not a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(LenientJsonTest, ATypeMismatchFailsAtTheValueWithItsPath)
{
    const QString text = "{\n  \"flags\": [true,\n    \"yes\"]\n}";
    LenientJsonReader reader(text);
    reader.BeginObject();
    ASSERT_EQ(reader.NextProperty(), std::optional<QString>("flags"));
    reader.BeginArray();
    ASSERT_TRUE(reader.NextElement());
    EXPECT_TRUE(reader.ReadBool());
    ASSERT_TRUE(reader.NextElement());
    try {
        reader.ReadBool();
        ADD_FAILURE() << "text was read as a flag";
    } catch (const LenientJsonException &e) {
        EXPECT_EQ(e.Line(), 3);
        EXPECT_EQ(e.Column(), 5);
        EXPECT_EQ(e.Path(), "$.flags[1]");
        EXPECT_STREQ(e.what(), "Line 3, position 5, at $.flags[1]: expected true or false, found text.");
    }
}

} // namespace
