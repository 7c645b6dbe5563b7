#include "AssistantBlocks.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace Tarnwick::Desktop {

namespace {

const QLatin1String Fence("```");

struct Member
{
    QString Name;
    bool IsString = false;
    QString Value; // the string itself, or the value's JSON text as written
};

// The members of a JSON object in document order, or none when the text is not JSON or not an
// object. A general JSON reader gives neither the order nor the text as written, so the
// members are cut out of the (already validated) text itself.
std::optional<std::vector<Member>> MembersOf(const std::optional<QString> &arguments)
{
    const QString text = arguments && !arguments->trimmed().isEmpty() ? *arguments : QStringLiteral("{}");
    const std::string utf8 = text.toStdString();
    if (!nlohmann::json::accept(utf8))
        return std::nullopt;
    size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < utf8.size() && (utf8[at] == ' ' || utf8[at] == '\t' || utf8[at] == '\n' || utf8[at] == '\r'))
            ++at;
    };
    // The end of the string token that starts at `at` (its opening quote).
    const auto stringEnd = [&](size_t from) {
        size_t i = from + 1;
        while (utf8[i] != '"')
            i += utf8[i] == '\\' ? 2 : 1;
        return i + 1;
    };
    skipBlanks();
    if (utf8[at] != '{')
        return std::nullopt;
    ++at;
    std::vector<Member> members;
    skipBlanks();
    while (utf8[at] != '}') {
        const size_t nameEnd = stringEnd(at);
        Member member;
        member.Name = QString::fromStdString(nlohmann::json::parse(utf8.substr(at, nameEnd - at)).get<std::string>());
        at = nameEnd;
        skipBlanks();
        ++at; // ':'
        skipBlanks();
        const size_t start = at;
        int depth = 0;
        while (true) {
            const char c = utf8[at];
            if (c == '"') {
                at = stringEnd(at);
                continue;
            }
            if (depth == 0 && (c == ',' || c == '}'))
                break;
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']')
                --depth;
            ++at;
        }
        size_t end = at;
        while (end > start &&
               (utf8[end - 1] == ' ' || utf8[end - 1] == '\t' || utf8[end - 1] == '\n' || utf8[end - 1] == '\r'))
            --end;
        const std::string raw = utf8.substr(start, end - start);
        member.IsString = raw.front() == '"';
        member.Value = member.IsString ? QString::fromStdString(nlohmann::json::parse(raw).get<std::string>())
                                       : QString::fromStdString(raw);
        members.push_back(std::move(member));
        if (utf8[at] == ',') {
            ++at;
            skipBlanks();
        }
    }
    return members;
}

} // namespace

void AssistantBlocks::AddProse(std::vector<AssistantBlock> &blocks, QStringList &proseLines)
{
    const QString text = proseLines.join(QLatin1Char('\n')).trimmed();
    if (!text.isEmpty())
        blocks.push_back(AssistantBlock{false, QString(), text});
    proseLines.clear();
}

std::vector<AssistantBlock> AssistantBlocks::Split(const QString &text)
{
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = normal.split(QLatin1Char('\n'));

    std::vector<AssistantBlock> blocks;
    QStringList prose;
    QStringList code;
    bool inFence = false;
    QString language;
    for (const QString &line : lines) {
        if (inFence) {
            if (line.trimmed() == Fence) {
                blocks.push_back(AssistantBlock{true, language, code.join(QLatin1Char('\n'))});
                inFence = false;
            } else {
                code << line;
            }
            continue;
        }
        if (line.startsWith(Fence)) {
            AddProse(blocks, prose);
            inFence = true;
            code.clear();
            language = line.mid(3).trimmed();
            continue;
        }
        prose << line;
    }
    if (inFence)
        blocks.push_back(AssistantBlock{true, language, code.join(QLatin1Char('\n'))});
    AddProse(blocks, prose);
    return blocks;
}

std::vector<AssistantSpan> AssistantBlocks::Spans(const QString &text)
{
    std::vector<AssistantSpan> spans;
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('`'), position);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('`'), open + 1);
        if (close < 0) {
            spans.push_back(AssistantSpan{false, text.mid(position)});
            break;
        }
        if (open > position)
            spans.push_back(AssistantSpan{false, text.mid(position, open - position)});
        if (close == open + 1)
            spans.push_back(AssistantSpan{false, QStringLiteral("``")});
        else
            spans.push_back(AssistantSpan{true, text.mid(open + 1, close - open - 1)});
        position = close + 1;
    }
    return spans;
}

QString AssistantBlocks::ArgumentLines(const std::optional<QString> &arguments)
{
    const auto members = MembersOf(arguments);
    if (!members)
        return arguments.value_or(QString());
    QStringList lines;
    for (const Member &member : *members)
        lines << member.Name + QStringLiteral(": ") + member.Value;
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> AssistantBlocks::ScriptOf(const std::optional<QString> &arguments)
{
    const auto members = MembersOf(arguments);
    if (!members)
        return std::nullopt;
    const Member *longest = nullptr;
    for (const Member &member : *members) {
        if (member.IsString && (!longest || member.Value.size() > longest->Value.size()))
            longest = &member;
    }
    if (!longest || (!longest->Value.contains(QLatin1Char(' ')) && !longest->Value.contains(QLatin1Char('\n'))))
        return std::nullopt;
    return longest->Value;
}

} // namespace Tarnwick::Desktop
