#include "AssistantPrompt.h"

#include "Tarnwick.Core/Diagnostics/SecretScrubber.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace Tarnwick::Assistant {

namespace {

bool IsBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

std::optional<QString> Scrubbed(const std::optional<QString> &text)
{
    if (IsBlank(text))
        return std::nullopt;
    return Core::SecretScrubber::Scrub(*text);
}

std::optional<QString> ScrubbedNamed(const std::optional<QString> &text)
{
    if (IsBlank(text))
        return std::nullopt;
    return AssistantPrompt::ScrubNamed(*text);
}

const QLatin1String CrLf("\r\n");

// Names held out of the scrubber stand in the text as these marks, each a number between two
// private-use characters, which no expression of the scrubber reads as part of a key or a value.
constexpr char16_t MarkOpen = 0xE000;
constexpr char16_t MarkClose = 0xE001;

QString Mark(qsizetype index)
{
    return QChar(MarkOpen) + QString::number(index) + QChar(MarkClose);
}

// The listed names found at the starts of lines: where each begins, and the name.
using ListedNames = std::vector<std::pair<qsizetype, QStringView>>;

// The text with every whole mark of a listed name put back as that name, in one pass: a replace
// of the whole text per name would make a vault of thousands of secrets freeze the window before
// each question. What is left of a mark that the scrubber cut into stays as it is.
QString Unmarked(const QString &scrubbed, const ListedNames &names)
{
    qsizetype room = scrubbed.size();
    for (const auto &[start, name] : names)
        room += name.size();
    QString text;
    text.reserve(room);
    const qsizetype size = scrubbed.size();
    qsizetype from = 0;
    for (qsizetype open = scrubbed.indexOf(QChar(MarkOpen)); open >= 0;
         open = scrubbed.indexOf(QChar(MarkOpen), open + 1)) {
        qsizetype close = open + 1;
        while (close < size && scrubbed[close].unicode() >= u'0' && scrubbed[close].unicode() <= u'9')
            ++close;
        const QStringView digits = QStringView(scrubbed).sliced(open + 1, close - open - 1);
        if (close == size || scrubbed[close] != QChar(MarkClose) || digits.isEmpty() ||
            (digits.size() > 1 && digits.front() == u'0'))
            continue;
        bool number = false;
        const qsizetype index = digits.toLongLong(&number);
        if (!number || index >= qsizetype(names.size()))
            continue;
        text += QStringView(scrubbed).sliced(from, open - from);
        text += names[index].second;
        from = close + 1;
        open = close;
    }
    text += QStringView(scrubbed).sliced(from);
    return text;
}

} // namespace

const QString &AssistantPrompt::TrimNote()
{
    static const QString note = QStringLiteral(
        "(the list is trimmed here, as it was too long; it keeps the selection and what it links to; ask for a "
        "missing object rather than guess)");
    return note;
}

AssistantContext AssistantPrompt::Scrub(const AssistantContext &context)
{
    AssistantContext out;
    out.Tool = Core::SecretScrubber::Scrub(context.Tool.value_or(QString()));
    out.Platform = Scrubbed(context.Platform);
    out.Dialect = Scrubbed(context.Dialect);
    out.SignedInAs = Scrubbed(context.SignedInAs);
    out.Server = Scrubbed(context.Server);
    out.Database = Scrubbed(context.Database);
    out.Target = Scrubbed(context.Target);
    out.Selection = Scrubbed(context.Selection);
    out.Objects = ScrubbedNamed(context.Objects);
    out.Differences = ScrubbedNamed(context.Differences);
    out.Statistics = Scrubbed(context.Statistics);
    out.Rules = Scrubbed(context.Rules);
    out.Output = Scrubbed(context.Output);
    return out;
}

QString AssistantPrompt::ScrubNamed(const QString &text)
{
    // A text that already holds a mark cannot be told apart from the marks put in here.
    if (text.contains(QChar(MarkOpen)) || text.contains(QChar(MarkClose)))
        return Core::SecretScrubber::Scrub(text);
    // Vault and secret names are letters, digits and dashes.
    static const QRegularExpression leadingNames(
        QStringLiteral("^[0-9A-Za-z][0-9A-Za-z-]*(?:, [0-9A-Za-z][0-9A-Za-z-]*)?(?=: )"),
        QRegularExpression::MultilineOption);
    ListedNames names;
    for (auto it = leadingNames.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        names.emplace_back(match.capturedStart(),
                           QStringView(text).sliced(match.capturedStart(), match.capturedLength()));
    }
    if (names.empty())
        return Core::SecretScrubber::Scrub(text);
    // Reserved whole, as a long text grown piece by piece is copied over and over.
    qsizetype size = text.size();
    for (size_t i = 0; i < names.size(); ++i)
        size += Mark(qsizetype(i)).size() - names[i].second.size();
    QString marked;
    marked.reserve(size);
    qsizetype from = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const auto &[start, name] = names[i];
        marked += QStringView(text).sliced(from, start - from);
        marked += Mark(qsizetype(i));
        from = start + name.size();
    }
    marked += QStringView(text).sliced(from);
    // The whole text is scrubbed at once, so that an expression that spans lines still sees them
    // all; a mark that falls inside what it masks goes with it.
    return Unmarked(Core::SecretScrubber::Scrub(marked), names);
}

void AssistantPrompt::Line(QString &text, const QString &label, const std::optional<QString> &value)
{
    if (IsBlank(value))
        return;
    text += label + QStringLiteral(": ") + value->trimmed() + CrLf;
}

QString AssistantPrompt::Fit(const QString &text, qsizetype room)
{
    if (text.size() <= room)
        return text;
    const qsizetype limit = std::max<qsizetype>(0, room - LeastRoomToCut);
    const qsizetype last = std::min<qsizetype>(text.size() - 1, limit);
    const qsizetype lineEnd = text.lastIndexOf(QLatin1Char('\n'), last);
    if (lineEnd > 0)
        return text.left(lineEnd) + QLatin1Char('\n') + TrimNote();
    return TrimNote();
}

QString AssistantPrompt::ContextBlock(const AssistantContext &context, const std::optional<QString> &task)
{
    const AssistantContext clean = Scrub(context);

    QString header = QStringLiteral("CONTEXT") + CrLf;
    header += QStringLiteral("Tool: ") + clean.Tool.value_or(QString()) + CrLf;
    Line(header, QStringLiteral("Platform"), clean.Platform);
    Line(header, QStringLiteral("Dialect"), clean.Dialect);
    Line(header, QStringLiteral("Signed in as"), clean.SignedInAs);
    QStringList connection;
    if (clean.Server)
        connection << QStringLiteral("server ") + *clean.Server;
    if (clean.Database)
        connection << QStringLiteral("database ") + *clean.Database;
    if (!connection.isEmpty())
        header += QStringLiteral("Connection: ") + connection.join(QStringLiteral(", ")) + CrLf;
    Line(header, QStringLiteral("Target"), clean.Target);
    Line(header, QStringLiteral("Selection"), clean.Selection);

    const QString taskPart = QStringLiteral("Task: ") +
                             Core::SecretScrubber::Scrub(task.value_or(QString())).trimmed() +
                             QStringLiteral("\nEND CONTEXT");

    const qsizetype budgetLeft = Budget - header.size() - taskPart.size();
    std::vector<std::pair<QString, QString>> sections;
    const std::pair<const char *, const std::optional<QString> *> fields[] = {
        {"Objects", &clean.Objects}, {"Differences", &clean.Differences}, {"Statistics", &clean.Statistics},
        {"Rules", &clean.Rules},     {"Output", &clean.Output},
    };
    for (const auto &[name, value] : fields) {
        if (*value)
            sections.emplace_back(QString::fromLatin1(name), (*value)->trimmed());
    }

    QString body;
    for (size_t i = 0; i < sections.size(); ++i) {
        const auto &[name, value] = sections[i];
        qsizetype heldBack = 0;
        for (size_t j = i + 1; j < sections.size(); ++j) {
            heldBack += std::min<qsizetype>(ReservationCap,
                                            sections[j].second.size() + sections[j].first.size() + SectionFraming);
        }
        const qsizetype room = budgetLeft - body.size() - heldBack - (name.size() + SectionFraming);
        if (value.size() > room && room < LeastRoomToCut)
            continue;
        body += name + QStringLiteral(":\n") + Fit(value, room) + QLatin1Char('\n');
    }

    QString block = header + body + taskPart;
    block.replace(CrLf, QStringLiteral("\n"));
    return block;
}

} // namespace Tarnwick::Assistant
