#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace Tarnwick::Core::Text {

struct RegexOptions
{
    bool ignoreCase = false;
    bool dotAll = false; // "." also matches line breaks

    // Work and memory bounds that stand in for a time-out: a match that passes either ends as
    // RegexStatus::TooLong. The match limit counts the engine's backtracking steps per match
    // attempt; the memory limit bounds the interpreter's backtracking heap and, when the pattern
    // runs compiled to machine code, the per-thread stack of that code.
    std::uint32_t matchLimit = 10'000'000;
    std::uint32_t memoryLimitKiB = 64 * 1024;

    // Lets a RegexBudget stop a match between start positions. The engine's own limits count
    // per start position, so a pattern that rescans the rest of the text from each of many
    // starts stays within them while its total work grows with the square of the text.
    bool budgeted = false;
};

// An allowance of processor time of the calling thread, shared by every match that is given it
// (one thread at a time): once it has run out, budgeted matches end as RegexStatus::TooLong.
// Processor time, not elapsed time, so that a thread that the system keeps waiting is not cut
// short for it.
class RegexBudget
{
public:
    explicit RegexBudget(std::chrono::nanoseconds allowance);

    // Cheap enough to ask at every start position: it looks at the (fast) elapsed-time clock
    // every few calls, and at the (slow) processor clock only once the allowance could be spent.
    bool Spent();
    bool IsSpent() const { return m_spent; }

private:
    std::chrono::nanoseconds m_allowance{0};
    std::chrono::nanoseconds m_startedAt{0}; // processor time of the thread
    std::chrono::steady_clock::time_point m_nextLook;
    unsigned m_calls = 0;
    bool m_spent = false;
};

enum class RegexStatus
{
    Matched,
    NoMatch,
    TooLong, // a limit of RegexOptions ran out: neither a match nor a proven non-match
    Failed,  // any other engine failure (out of memory, for one)
};

// Why a pattern does not compile: the engine's message and the UTF-16 offset where it stopped.
struct RegexError
{
    QString message;
    qsizetype offset = 0;
};

class Regex;
struct RegexCompileResult;

namespace detail {
struct RegexCode;
}

// One match attempt's outcome; on RegexStatus::Matched, the spans of the groups.
class RegexMatch
{
public:
    RegexStatus Status() const { return m_status; }
    bool IsMatched() const { return m_status == RegexStatus::Matched; }
    QString Error() const { return m_error; }

    // UTF-16 offsets into the matched text; -1 for a group that took no part in the match.
    qsizetype Start(int group = 0) const;
    qsizetype End(int group = 0) const;
    // Empty for a group that took no part (and for an unknown group name).
    QString Captured(int group = 0) const;
    QString Captured(QStringView name) const;

private:
    friend class Regex;
    RegexStatus m_status = RegexStatus::NoMatch;
    QString m_error;
    QString m_subject;
    QList<qsizetype> m_spans; // start, end per group
    std::shared_ptr<const detail::RegexCode> m_code;
};

struct RegexReplaceResult
{
    RegexStatus status = RegexStatus::NoMatch; // Matched when at least one match was replaced
    QString text;                              // the new text; empty on TooLong and Failed
    qsizetype replaced = 0;
    QString error;
};

// A compiled PCRE2 pattern over UTF-16 text, with Unicode-aware \w, \b, \s and \d and
// case-insensitivity, so patterns behave like those of .NET's engine. Immutable once compiled;
// copies share the compiled code, and one expression may be used by many threads at once.
// Ill-formed UTF-16 (a lone surrogate) in a subject never fails a match: that unit just matches
// no pattern item.
class Regex
{
public:
    static RegexCompileResult Compile(const QString &pattern, const RegexOptions &options = {});

    const QString &Pattern() const { return m_pattern; }
    int GroupCount() const;
    // The number of a named group, or -1.
    int GroupNumber(QStringView name) const;

    RegexMatch Match(const QString &text, qsizetype from = 0) const;

    // Replaces every match, left to right and never overlapping. In the replacement,
    // "${name}" or "${number}" inserts that group's capture (nothing when the group took no
    // part); every other character, a "${...}" naming no group included, is taken literally.
    // With a budget, a pattern compiled `budgeted` ends as TooLong once the budget is spent.
    RegexReplaceResult Replace(const QString &text, QStringView replacement, RegexBudget *budget = nullptr) const;

private:
    Regex(QString pattern, std::shared_ptr<const detail::RegexCode> code);

    QString m_pattern;
    std::shared_ptr<const detail::RegexCode> m_code;
};

struct RegexCompileResult
{
    std::optional<Regex> regex; // set when the pattern compiled
    RegexError error;           // otherwise why it did not

    explicit operator bool() const { return regex.has_value(); }
};

} // namespace Tarnwick::Core::Text
