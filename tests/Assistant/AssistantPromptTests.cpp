#include "Tarnwick.Assistant/AssistantPrompt.h"

#include <gtest/gtest.h>

using namespace Tarnwick::Assistant;

namespace {

AssistantContext ToolOnly(std::optional<QString> tool)
{
    AssistantContext context;
    context.Tool = std::move(tool);
    return context;
}

// `count` lines of `width` characters each (line break included), numbered so a cut shows.
QString Lines(int count, int width)
{
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        QString line = QString::number(i);
        lines << line + QString(width - 1 - line.size(), QLatin1Char('x'));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TEST(AssistantPrompt, HeaderLinesAppearOnlyForWhatIsGiven)
{
    EXPECT_EQ(AssistantPrompt::ContextBlock(ToolOnly(QStringLiteral("Tarnwick")), QStringLiteral("  what?  ")),
              QStringLiteral("CONTEXT\nTool: Tarnwick\nTask: what?\nEND CONTEXT"));
    EXPECT_EQ(AssistantPrompt::ContextBlock(ToolOnly(std::nullopt), std::nullopt),
              QStringLiteral("CONTEXT\nTool: \nTask: \nEND CONTEXT"));

    AssistantContext context = ToolOnly(QStringLiteral(" Tool "));
    context.Platform = QStringLiteral(" Azure Key Vault ");
    context.Dialect = QStringLiteral("Azure CLI");
    context.SignedInAs = QStringLiteral("ann@example.com");
    context.Server = QStringLiteral(" sql1 ");
    context.Database = QStringLiteral("  ");
    context.Target = QStringLiteral("right");
    context.Selection = QStringLiteral("vault alpha");
    context.Statistics = QStringLiteral("\r\n3 rows\r\n");
    context.Output = QStringLiteral(" ");
    EXPECT_EQ(AssistantPrompt::ContextBlock(context, QStringLiteral("go")),
              QStringLiteral("CONTEXT\nTool:  Tool \nPlatform: Azure Key Vault\nDialect: Azure CLI\n"
                             "Signed in as: ann@example.com\nConnection: server  sql1 \nTarget: right\n"
                             "Selection: vault alpha\nStatistics:\n3 rows\nTask: go\nEND CONTEXT"));

    context.Server.reset();
    context.Database = QStringLiteral("db");
    EXPECT_TRUE(AssistantPrompt::ContextBlock(context, {}).contains(QStringLiteral("\nConnection: database db\n")));
}

TEST(AssistantPrompt, EveryFieldAndTheTaskAreScrubbed)
{
    AssistantContext context = ToolOnly(QStringLiteral("Tarnwick"));
    context.Server = QStringLiteral("Server=tcp:x;Password=hunter2;");
    context.Objects = QStringLiteral("Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl");
    const QString block = AssistantPrompt::ContextBlock(context, QStringLiteral("why is password=hunter2 wrong?"));
    EXPECT_FALSE(block.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(block.contains(QStringLiteral("eyJ")));
    EXPECT_TRUE(block.contains(QStringLiteral("***")));
}

TEST(AssistantPrompt, ListedNamesAreKeptWhileValuesAreMasked)
{
    struct Case
    {
        const char *name;
        QString text;
        QString scrubbed;
    };
    const std::vector<Case> cases{
        {"names and their states",
         QStringLiteral("ApiKey: updated 2026-01-01 10:00, expired\r\nPassword: updated 2026-01-02"),
         QStringLiteral("ApiKey: updated 2026-01-01 10:00, expired\r\nPassword: updated 2026-01-02")},
        {"a name and its vaults", QStringLiteral("db-pwd: kv-a A, kv-b B (expected to differ)"),
         QStringLiteral("db-pwd: kv-a A, kv-b B (expected to differ)")},
        {"a vault and a secret", QStringLiteral("kv-a, ApiKey: does not match"),
         QStringLiteral("kv-a, ApiKey: does not match")},
        {"values after a name", QStringLiteral("conn: Server=x;Password=Hunter2Secret\nApiKey: Bearer abc123"),
         QStringLiteral("conn: Server=x;Password=***\nApiKey: Bearer ***")},
        {"a key that is not at a line's start", QStringLiteral("note password: Hunter2Secret"),
         QStringLiteral("note password: ***")},
        {"a value across lines", QStringLiteral("-----BEGIN PRIVATE KEY-----\nApiKey: abc\n-----END PRIVATE KEY-----"),
         QStringLiteral("-----BEGIN PRIVATE KEY-----***-----END PRIVATE KEY-----")},
        {"a text that holds the marks", QStringLiteral("ApiKey: Hunter2Secret \uE0000\uE001"),
         QStringLiteral("ApiKey: *** \uE0000\uE001")},
        {"names that begin other names", QStringLiteral("db: a\ndb-pwd: b\ndb-pwd-old: c\nkv-a, db: d"),
         QStringLiteral("db: a\ndb-pwd: b\ndb-pwd-old: c\nkv-a, db: d")},
        {"names that read as keys or tokens",
         QStringLiteral("Bearer: on\nclient-secret: x\nAccountKey: y\neyJhbGciOiJIUzI1NiJ9: z\nkv-a, "
                        "Password: Server=x;Password=Hunter2Secret"),
         QStringLiteral("Bearer: on\nclient-secret: x\nAccountKey: y\neyJhbGciOiJIUzI1NiJ9: z\nkv-a, "
                        "Password: Server=x;Password=***")},
        {"a name listed again", QStringLiteral("ApiKey: kv-a A\nApiKey: kv-b B\nApiKey: token=Hunter2Secret"),
         QStringLiteral("ApiKey: kv-a A\nApiKey: kv-b B\nApiKey: token=***")},
        {"names of digits, and names with nothing after them", QStringLiteral("1: \n10: \r\n0: a\nPassword: "),
         QStringLiteral("1: \n10: \r\n0: a\nPassword: ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AssistantPrompt::ScrubNamed(c.text), c.scrubbed);
    }

    // A long list, whose names are told apart by numbers of several digits.
    QString many;
    QString manyScrubbed;
    for (int i = 0; i < 120; ++i) {
        const QString name = QStringLiteral("secret-%1").arg(i);
        const QString value = i % 11 == 0 ? QStringLiteral("pwd=Hunter2Secret") : QStringLiteral("kv-a A");
        many += name + QStringLiteral(": ") + value + QLatin1Char('\n');
        manyScrubbed +=
            name + QStringLiteral(": ") + (i % 11 == 0 ? QStringLiteral("pwd=***") : value) + QLatin1Char('\n');
    }
    EXPECT_EQ(AssistantPrompt::ScrubNamed(many), manyScrubbed);

    AssistantContext context = ToolOnly(QStringLiteral("Tarnwick"));
    context.Objects = QStringLiteral("ApiKey: updated 2026-01-01 10:00");
    context.Differences = QStringLiteral("Password: kv-a A, kv-b B");
    context.Target = QStringLiteral("ApiKey: Hunter2Secret");
    const QString block = AssistantPrompt::ContextBlock(context, QStringLiteral("Password: Hunter2Secret"));
    EXPECT_TRUE(block.contains(QStringLiteral("\nObjects:\nApiKey: updated 2026-01-01 10:00\n")));
    EXPECT_TRUE(block.contains(QStringLiteral("\nDifferences:\nPassword: kv-a A, kv-b B\n")));
    EXPECT_FALSE(block.contains(QStringLiteral("Hunter2Secret")));
}

TEST(AssistantPrompt, LongSectionsAreCutAtALineEndAndLeaveRoomForLaterOnes)
{
    AssistantContext context = ToolOnly(QStringLiteral("Tarnwick"));
    context.Objects = Lines(1000, 40).replace(QLatin1Char('\n'), QStringLiteral("\r\n")); // about 41,000 characters
    context.Rules = QString(2040, QLatin1Char('r'));
    const QString block = AssistantPrompt::ContextBlock(context, QStringLiteral("task"));

    EXPECT_FALSE(block.contains(QLatin1Char('\r')));
    EXPECT_TRUE(block.contains(QStringLiteral("x\n") + AssistantPrompt::TrimNote() + QStringLiteral("\nRules:\n")));
    EXPECT_TRUE(block.contains(QStringLiteral("\nRules:\n") + *context.Rules + QStringLiteral("\nTask: task\n")));
    EXPECT_LE(block.size(), AssistantPrompt::Budget);

    // Past its reservation the later section is cut as well (here to the note alone, having no line end).
    context.Rules = QString(3000, QLatin1Char('r'));
    EXPECT_TRUE(AssistantPrompt::ContextBlock(context, QStringLiteral("task"))
                    .contains(QStringLiteral("\nRules:\n") + AssistantPrompt::TrimNote() + QStringLiteral("\nTask:")));
}

TEST(AssistantPrompt, FitCutsAtTheLastLineEndThatLeavesRoomForTheNote)
{
    const QString &note = AssistantPrompt::TrimNote();
    EXPECT_EQ(note.size(), 135);
    EXPECT_EQ(AssistantPrompt::Fit(QStringLiteral("short"), 5), QStringLiteral("short"));
    // No line end inside the room: the note alone.
    EXPECT_EQ(AssistantPrompt::Fit(QString(500, QLatin1Char('a')), 300), note);
    // Line ends at 9, 19, 29, ...: with room 165 the cut may end at 29 at most.
    const QString lines = Lines(40, 10);
    EXPECT_EQ(AssistantPrompt::Fit(lines, 165), lines.left(29) + QLatin1Char('\n') + note);
    EXPECT_LE(AssistantPrompt::Fit(lines, 165).size(), 165);
    EXPECT_EQ(AssistantPrompt::Fit(lines, 136), note);
}

TEST(AssistantPrompt, ALongTaskDropsTheSectionsThatNoLongerFit)
{
    AssistantContext context = ToolOnly(QStringLiteral("T"));
    context.Objects = Lines(50, 20);
    context.Output = QStringLiteral("small");
    const QString task(AssistantPrompt::Budget - 60, QLatin1Char('t'));
    const QString block = AssistantPrompt::ContextBlock(context, task);
    EXPECT_FALSE(block.contains(QStringLiteral("Objects:")));
    EXPECT_TRUE(block.contains(QStringLiteral("Output:\nsmall\n")));
    EXPECT_TRUE(block.contains(task));
}
