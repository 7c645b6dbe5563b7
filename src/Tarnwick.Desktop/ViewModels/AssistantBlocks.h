#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace Tarnwick::Desktop {

// One block of an answer: a paragraph run of prose, or a fenced code block.
struct AssistantBlock
{
    bool IsCode = false;
    QString Language{}; // the tag after the opening fence, trimmed; empty for prose
    QString Text{};     // prose: trimmed; code: the lines between the fences, untouched

    bool operator==(const AssistantBlock &) const = default;
};

// One run of a prose line: plain text, or inline code without its backticks.
struct AssistantSpan
{
    bool IsCode = false;
    QString Text{};

    bool operator==(const AssistantSpan &) const = default;
};

// How an answer is shown without a Markdown renderer: prose and fenced code blocks, and inline
// code inside prose. Pure; called on every piece of a streaming answer.
class AssistantBlocks
{
public:
    // A fence opens only at the very start of a line; a fence still open at the end is a code
    // block all the same, so code shows while it streams in.
    static std::vector<AssistantBlock> Split(const QString &text);

    static std::vector<AssistantSpan> Spans(const QString &text);

    // One "name: value" line per member of a JSON object, in document order: strings unquoted,
    // other values as written. Anything else comes back unchanged.
    static QString ArgumentLines(const std::optional<QString> &arguments);

    // The longest string member of a JSON object when it looks like a script (holds a blank or a
    // line break); none otherwise.
    static std::optional<QString> ScriptOf(const std::optional<QString> &arguments);

    // Flushes the collected prose lines as one block when they are not blank.
    static void AddProse(std::vector<AssistantBlock> &blocks, QStringList &proseLines);
};

} // namespace Tarnwick::Desktop
