#include "ViewTestFixture.h"

#include "support/TestEnvironment.h"

#include "Tarnwick.Desktop/ViewModels/AssistantBlockViewModel.h"
#include "Tarnwick.Desktop/ViewModels/AssistantBlocks.h"
#include "Tarnwick.Desktop/ViewModels/AssistantImageViewModel.h"
#include "Tarnwick.Desktop/Views/ImageBytes.h"
#include "Tarnwick.Desktop/Views/InlineCode.h"

#include <QBuffer>
#include <QLocale>
#include <QQmlComponent>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Tarnwick::Desktop;

namespace {

AssistantBlock Prose(const char *text)
{
    return AssistantBlock{false, QString(), QString::fromUtf8(text)};
}

AssistantBlock Code(const char *language, const char *text)
{
    return AssistantBlock{true, QString::fromUtf8(language), QString::fromUtf8(text)};
}

AssistantSpan Plain(const char *text)
{
    return AssistantSpan{false, QString::fromUtf8(text)};
}

AssistantSpan InCode(const char *text)
{
    return AssistantSpan{true, QString::fromUtf8(text)};
}

} // namespace

TEST(AssistantBlocks, SplitFindsProseAndFencedCode)
{
    struct Case
    {
        const char *name;
        const char *text;
        std::vector<AssistantBlock> blocks;
    };
    const std::vector<Case> cases{
        {"prose only", "  One line.\n\nTwo.  ", {Prose("One line.\n\nTwo.")}},
        {"blank", " \n\t\n", {}},
        {"fence between prose",
         "Run this:\n\n```sql \nSELECT 1;\n  -- done\n  ```\n\nCheck it.",
         {Prose("Run this:"), Code("sql", "SELECT 1;\n  -- done"), Prose("Check it.")}},
        {"indented fence stays prose", " ```sql\nx", {Prose("```sql\nx")}},
        {"unclosed fence is code so far", "a\n```bash\necho 1\necho 2", {Prose("a"), Code("bash", "echo 1\necho 2")}},
        {"fence opened on the last line", "a\n```", {Prose("a"), Code("", "")}},
        {"empty fence", "```\n```", {Code("", "")}},
        {"CR LF splits the same",
         "Run:\r\n```sql\r\nSELECT 1;\r\n```\r\nok",
         {Prose("Run:"), Code("sql", "SELECT 1;"), Prose("ok")}},
        {"a closing fence must be bare", "```\n``` x\n```", {Code("", "``` x")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AssistantBlocks::Split(QString::fromUtf8(c.text)), c.blocks);
    }
}

TEST(AssistantBlocks, SpansPairBackticks)
{
    struct Case
    {
        const char *text;
        std::vector<AssistantSpan> spans;
    };
    const std::vector<Case> cases{
        {"", {}},
        {"use `az login` first", {Plain("use "), InCode("az login"), Plain(" first")}},
        {"`a``b`", {InCode("a"), InCode("b")}},
        {"x `` y", {Plain("x "), Plain("``"), Plain(" y")}},
        {"one ` only", {Plain("one ` only")}},
        {"` spaced `", {InCode(" spaced ")}},
        {"`a` and `b", {InCode("a"), Plain(" and `b")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AssistantBlocks::Spans(QString::fromUtf8(c.text)), c.spans);
    }
}

TEST(AssistantBlocks, ArgumentLinesAndScriptReadTheObjectInDocumentOrder)
{
    struct Case
    {
        std::optional<QString> arguments;
        QString lines;
        std::optional<QString> script;
    };
    const std::vector<Case> cases{
        {QStringLiteral(R"({"vault":"kv-\"prod\"","days": 1.50 , "list":[1, {"a":"}"}]})"),
         QStringLiteral("vault: kv-\"prod\"\ndays: 1.50\nlist: [1, {\"a\":\"}\"}]"), std::nullopt},
        {QStringLiteral(R"({"zeta":"b","alpha":"az keyvault secret list --vault-name kv"})"),
         QStringLiteral("zeta: b\nalpha: az keyvault secret list --vault-name kv"),
         QStringLiteral("az keyvault secret list --vault-name kv")},
        // Among equal lengths the earlier member wins; a line break makes a script as well.
        {QStringLiteral(R"({"a":"x y","b":"p\nq","n":12345})"), QStringLiteral("a: x y\nb: p\nq\nn: 12345"),
         QStringLiteral("x y")},
        {QStringLiteral(R"({"only":"word"})"), QStringLiteral("only: word"), std::nullopt},
        {QStringLiteral("[1,2]"), QStringLiteral("[1,2]"), std::nullopt},
        {QStringLiteral("not json {"), QStringLiteral("not json {"), std::nullopt},
        {QStringLiteral("  "), QString(), std::nullopt},
        {std::nullopt, QString(), std::nullopt},
        {QStringLiteral(R"({"\u00e9t\u00e9":"\u00e0 la"})"), QStringLiteral("été: à la"), QStringLiteral("à la")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.value_or(QStringLiteral("(absent)")).toStdString());
        EXPECT_EQ(AssistantBlocks::ArgumentLines(c.arguments), c.lines);
        EXPECT_EQ(AssistantBlocks::ScriptOf(c.arguments), c.script);
    }
}

TEST(AssistantBlockViewModel, UpdateAnnouncesOnlyRealTextChanges)
{
    AssistantBlockViewModel block(Code("sql", "SELECT"));
    QSignalSpy isCode(&block, &AssistantBlockViewModel::isCodeChanged);
    QSignalSpy language(&block, &AssistantBlockViewModel::languageChanged);
    QSignalSpy text(&block, &AssistantBlockViewModel::textChanged);

    block.Update(Code("sql", "SELECT"));
    EXPECT_EQ(isCode.count(), 1);
    EXPECT_EQ(language.count(), 0);
    EXPECT_EQ(text.count(), 0);

    block.Update(Code("sql", "SELECT 1"));
    EXPECT_EQ(text.count(), 1);
    EXPECT_EQ(language.count(), 0);
    block.Update(Prose("done"));
    EXPECT_EQ(isCode.count(), 3);
    EXPECT_EQ(language.count(), 1);
    EXPECT_FALSE(block.IsCode());
    EXPECT_EQ(block.Text(), QStringLiteral("done"));
}

TEST(AssistantImageViewModel, SizeTextCountsDecimalUnits)
{
    QLocale::setDefault(QLocale::c());
    const std::vector<std::pair<int, QString>> cases{
        {500, QStringLiteral("0 KB")},         {999'999, QStringLiteral("999 KB")},
        {1'000'000, QStringLiteral("1 MB")},   {1'250'000, QStringLiteral("1.3 MB")},
        {1'949'999, QStringLiteral("1.9 MB")}, {0, QStringLiteral("0 KB")},
    };
    for (const auto &[bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(AssistantImageViewModel(QStringLiteral("image/png"), QByteArray(bytes, 'x')).SizeText(), text);
    }
    QLocale::setDefault(QLocale::system());

    const AssistantImageViewModel image(QStringLiteral("image/gif"), QByteArray("GIF89a"));
    EXPECT_EQ(image.Image().MediaType, QStringLiteral("image/gif"));
    EXPECT_EQ(image.Image().Data, QStringLiteral("R0lGODlh"));
}

TEST(ImageBytes, ConvertGivesAPictureOrNothing)
{
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    EXPECT_EQ(ImageBytes::Convert(QVariant(png)).size(), QSize(3, 2));
    EXPECT_TRUE(ImageBytes::Convert(QVariant(QByteArray())).isNull());
    EXPECT_TRUE(ImageBytes::Convert(QVariant(QByteArray("not a picture"))).isNull());
    EXPECT_TRUE(ImageBytes::Convert(QVariant(QStringLiteral("text"))).isNull());
    EXPECT_TRUE(ImageBytes::Convert(QVariant()).isNull());
}

class InlineCodeTest : public Tarnwick::Testing::ViewTest
{
};

TEST_F(InlineCodeTest, ATextShowsInlineCodeAsTintedMonospaceRunsAndPlainTextAsItIs)
{
    QQmlComponent component(&Engine());
    component.setData(R"(
import QtQuick
import Tarnwick.Desktop
Text {
    property string shown: ""
    InlineCode.text: shown
    InlineCode.tint: "#102030"
}
)",
                      QUrl(QStringLiteral("qrc:/tarnwick-tests/InlineCode.qml")));
    std::unique_ptr<QObject> text(component.create());
    ASSERT_NE(text, nullptr) << component.errorString().toStdString();

    text->setProperty("shown", QStringLiteral("a < b, no code"));
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("a < b, no code"));
    EXPECT_EQ(text->property("textFormat").toInt(), static_cast<int>(Qt::PlainText));

    text->setProperty("shown", QStringLiteral("run `az <login>` now"));
    const QString rich = text->property("text").toString();
    EXPECT_EQ(text->property("textFormat").toInt(), static_cast<int>(Qt::RichText));
    EXPECT_TRUE(rich.contains(QStringLiteral("background-color:#102030\">az &lt;login&gt;</span>")))
        << rich.toStdString();
    EXPECT_TRUE(rich.contains(InlineCode::MonospaceFamilies()));
    EXPECT_TRUE(rich.contains(QStringLiteral("run ")));
}
