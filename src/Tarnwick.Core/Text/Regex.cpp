#include "Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <vector>

namespace Tarnwick::Core::Text {

namespace detail {

struct RegexCode
{
    pcre2_code *code = nullptr;
    pcre2_match_context *context = nullptr;
    std::uint32_t memoryLimitKiB = 0;

    RegexCode() = default;
    RegexCode(const RegexCode &) = delete;
    RegexCode &operator=(const RegexCode &) = delete;
    ~RegexCode()
    {
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
};

} // namespace detail

namespace {

using detail::RegexCode;

PCRE2_SPTR Units(const QString &text)
{
    return reinterpret_cast<PCRE2_SPTR>(text.utf16());
}

QString EngineMessage(int code)
{
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    if (length < 0)
        return QStringLiteral("regular expression engine error %1").arg(code);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
}

// Code compiled to machine code backtracks on a stack of its own rather than on the heap. The
// engine's default is a small part of the machine stack, too small for a long quoted value, so
// each thread gets a growable one, capped at the expression's memory limit. A match never
// runs two expressions at once on one thread, so expressions with equal limits share it.
struct JitStacks
{
    std::map<std::uint32_t, pcre2_jit_stack *> bySize;

    ~JitStacks()
    {
        for (auto &[size, stack] : bySize)
            pcre2_jit_stack_free(stack);
    }
};

pcre2_jit_stack *JitStackFor(void *data)
{
    thread_local JitStacks stacks;
    const auto limitKiB = static_cast<const RegexCode *>(data)->memoryLimitKiB;
    auto found = stacks.bySize.find(limitKiB);
    if (found == stacks.bySize.end()) {
        const PCRE2_SIZE maximum = PCRE2_SIZE(limitKiB) * 1024;
        // A null stack makes the engine fall back to its small default, which only fails
        // sooner with a limit error; nothing is lost by trying again on the next match.
        pcre2_jit_stack *stack = pcre2_jit_stack_create(std::min<PCRE2_SIZE>(32 * 1024, maximum), maximum, nullptr);
        if (!stack)
            return nullptr;
        found = stacks.bySize.emplace(limitKiB, stack).first;
    }
    return found->second;
}

struct MatchData
{
    pcre2_match_data *data;

    explicit MatchData(const RegexCode &code) : data(pcre2_match_data_create_from_pattern(code.code, nullptr)) {}
    MatchData(const MatchData &) = delete;
    MatchData &operator=(const MatchData &) = delete;
    ~MatchData() { pcre2_match_data_free(data); }
};

RegexStatus StatusOf(int rc)
{
    if (rc >= 0)
        return RegexStatus::Matched;
    switch (rc) {
    case PCRE2_ERROR_NOMATCH: return RegexStatus::NoMatch;
    case PCRE2_ERROR_MATCHLIMIT:
    case PCRE2_ERROR_DEPTHLIMIT:
    case PCRE2_ERROR_HEAPLIMIT:
    case PCRE2_ERROR_JIT_STACKLIMIT: return RegexStatus::TooLong;
    default: return RegexStatus::Failed;
    }
}

int Run(const RegexCode &code, const QString &text, qsizetype from, pcre2_match_data *data,
        pcre2_match_context *context = nullptr)
{
    if (!data)
        return PCRE2_ERROR_NOMEMORY;
    return pcre2_match(code.code, Units(text), PCRE2_SIZE(text.size()), PCRE2_SIZE(from), 0, data,
                       context ? context : code.context);
}

// Called by the engine at each start position of a budgeted pattern.
int CheckBudget(pcre2_callout_block *, void *data)
{
    // A negative answer ends the whole match with that code.
    return static_cast<RegexBudget *>(data)->Spent() ? PCRE2_ERROR_MATCHLIMIT : 0;
}

// A match context of the call's own that asks the budget at every start position; the shared
// one stays untouched, so other threads match on without it.
struct BudgetContext
{
    pcre2_match_context *context = nullptr;

    BudgetContext(const RegexCode &code, RegexBudget *budget)
    {
        if (!budget)
            return;
        context = pcre2_match_context_copy(code.context);
        if (context)
            pcre2_set_callout(context, &CheckBudget, budget);
    }
    BudgetContext(const BudgetContext &) = delete;
    BudgetContext &operator=(const BudgetContext &) = delete;
    ~BudgetContext() { pcre2_match_context_free(context); }
};

int NumberOf(const RegexCode &code, QStringView name)
{
    const QString terminated = name.toString(); // the engine wants a zero-terminated name
    const int number = pcre2_substring_number_from_name(code.code, Units(terminated));
    return number < 0 ? -1 : number;
}

int CaptureCount(const RegexCode &code)
{
    std::uint32_t count = 0;
    pcre2_pattern_info(code.code, PCRE2_INFO_CAPTURECOUNT, &count);
    return int(count);
}

// A replacement text split once into literal runs and group references.
struct Segment
{
    QStringView literal;
    int group = -1;
};

std::vector<Segment> ParseReplacement(const RegexCode &code, QStringView replacement)
{
    std::vector<Segment> segments;
    const int groups = CaptureCount(code);
    qsizetype literalStart = 0;
    qsizetype at = 0;
    while (at < replacement.size()) {
        if (replacement[at] != u'$' || at + 1 >= replacement.size() || replacement[at + 1] != u'{') {
            ++at;
            continue;
        }
        const qsizetype close = replacement.indexOf(u'}', at + 2);
        if (close < 0)
            break;
        const QStringView name = replacement.sliced(at + 2, close - at - 2);
        int group = -1;
        const bool isNumber = !name.isEmpty() && name.size() <= 9 &&
                              std::all_of(name.begin(), name.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (isNumber) {
            const int number = name.toInt();
            group = number <= groups ? number : -1;
        } else if (!name.isEmpty()) {
            group = NumberOf(code, name);
        }
        if (group < 0) {
            ++at;
            continue;
        }
        if (at > literalStart)
            segments.push_back({replacement.sliced(literalStart, at - literalStart), -1});
        segments.push_back({{}, group});
        at = close + 1;
        literalStart = at;
    }
    if (literalStart < replacement.size())
        segments.push_back({replacement.sliced(literalStart), -1});
    return segments;
}

} // namespace

RegexCompileResult Regex::Compile(const QString &pattern, const RegexOptions &options)
{
    // UCP gives \w, \b, \s and \d their Unicode meaning. Ill-formed UTF-16 in a subject is
    // allowed because QStrings may hold lone surrogates and a match must not fail on them. \C
    // could split a surrogate pair, so it is refused.
    std::uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_NEVER_BACKSLASH_C;
    if (options.ignoreCase)
        flags |= PCRE2_CASELESS;
    if (options.dotAll)
        flags |= PCRE2_DOTALL;

    // Only "\n" ends a line, whatever the library was built with: "." then stops at "\n" alone.
    pcre2_compile_context *compileContext = pcre2_compile_context_create(nullptr);
    if (!compileContext)
        return {std::nullopt, {EngineMessage(PCRE2_ERROR_NOMEMORY), 0}};
    pcre2_set_newline(compileContext, PCRE2_NEWLINE_LF);

    // A callout at the pattern's start is reached once per start position the engine tries
    // (positions its start-up scan skips cost nothing); without a callout function it is inert.
    const QString source = options.budgeted ? QStringLiteral("(?C1)") + pattern : pattern;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code *compiled =
        pcre2_compile(Units(source), PCRE2_SIZE(source.size()), flags, &errorCode, &errorOffset, compileContext);
    pcre2_compile_context_free(compileContext);
    if (!compiled) {
        const qsizetype shift = source.size() - pattern.size();
        return {std::nullopt, {EngineMessage(errorCode), std::max<qsizetype>(0, qsizetype(errorOffset) - shift)}};
    }

    auto code = std::make_shared<RegexCode>();
    code->code = compiled;
    code->memoryLimitKiB = std::max<std::uint32_t>(options.memoryLimitKiB, 1);
    code->context = pcre2_match_context_create(nullptr);
    if (!code->context)
        return {std::nullopt, {EngineMessage(PCRE2_ERROR_NOMEMORY), 0}};
    pcre2_set_match_limit(code->context, options.matchLimit);
    pcre2_set_heap_limit(code->context, code->memoryLimitKiB);

    // Machine code where the platform has it; when it cannot be made, the interpreter gives the
    // same results, only slower.
    if (pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE) == 0)
        pcre2_jit_stack_assign(code->context, &JitStackFor, code.get());

    return {Regex(pattern, std::move(code)), {}};
}

Regex::Regex(QString pattern, std::shared_ptr<const detail::RegexCode> code)
    : m_pattern(std::move(pattern)), m_code(std::move(code))
{
}

int Regex::GroupCount() const
{
    return CaptureCount(*m_code);
}

int Regex::GroupNumber(QStringView name) const
{
    return name.isEmpty() ? -1 : NumberOf(*m_code, name);
}

RegexMatch Regex::Match(const QString &text, qsizetype from) const
{
    RegexMatch result;
    if (from < 0 || from > text.size()) {
        result.m_status = RegexStatus::NoMatch;
        return result;
    }
    MatchData data(*m_code);
    const int rc = Run(*m_code, text, from, data.data);
    result.m_status = StatusOf(rc);
    if (result.m_status == RegexStatus::Matched) {
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data.data);
        const std::uint32_t pairs = pcre2_get_ovector_count(data.data);
        result.m_spans.reserve(qsizetype(pairs) * 2);
        for (std::uint32_t i = 0; i < pairs * 2; ++i)
            result.m_spans.append(ovector[i] == PCRE2_UNSET ? -1 : qsizetype(ovector[i]));
        result.m_subject = text;
        result.m_code = m_code;
    } else if (result.m_status != RegexStatus::NoMatch) {
        result.m_error = EngineMessage(rc);
    }
    return result;
}

RegexReplaceResult Regex::Replace(const QString &text, QStringView replacement, RegexBudget *budget) const
{
    RegexReplaceResult result;
    if (budget && budget->IsSpent()) {
        result.status = RegexStatus::TooLong;
        result.error = EngineMessage(PCRE2_ERROR_MATCHLIMIT);
        return result;
    }
    BudgetContext budgeted(*m_code, budget);
    if (budget && !budgeted.context) {
        result.status = RegexStatus::Failed;
        result.error = EngineMessage(PCRE2_ERROR_NOMEMORY);
        return result;
    }
    std::vector<Segment> segments; // parsed at the first match: most texts have none
    MatchData data(*m_code);
    const qsizetype length = text.size();
    QString out;
    qsizetype copiedUpTo = 0;
    qsizetype from = 0;
    while (from <= length) {
        const int rc = Run(*m_code, text, from, data.data, budgeted.context);
        const RegexStatus status = StatusOf(rc);
        if (status == RegexStatus::NoMatch)
            break;
        if (status != RegexStatus::Matched) {
            result.status = status;
            result.error = EngineMessage(rc);
            result.replaced = 0;
            return result;
        }
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data.data);
        const auto start = qsizetype(ovector[0]);
        const auto end = qsizetype(ovector[1]);
        if (result.replaced == 0) {
            segments = ParseReplacement(*m_code, replacement);
            out.reserve(length + 16);
        }
        out.append(QStringView(text).sliced(copiedUpTo, start - copiedUpTo));
        for (const Segment &segment : segments) {
            if (segment.group < 0) {
                out.append(segment.literal);
            } else if (ovector[2 * segment.group] != PCRE2_UNSET) {
                const auto groupStart = qsizetype(ovector[2 * segment.group]);
                const auto groupEnd = qsizetype(ovector[2 * segment.group + 1]);
                out.append(QStringView(text).sliced(groupStart, groupEnd - groupStart));
            }
        }
        ++result.replaced;
        copiedUpTo = end;
        from = end;
        if (end == start) {
            // An empty match: the next attempt starts one character on (a whole surrogate
            // pair), and that character is copied with the text before the next match.
            if (end >= length)
                break;
            const bool pair = text[end].isHighSurrogate() && end + 1 < length && text[end + 1].isLowSurrogate();
            from = end + (pair ? 2 : 1);
        }
    }
    if (result.replaced == 0) {
        result.status = RegexStatus::NoMatch;
        result.text = text;
        return result;
    }
    out.append(QStringView(text).sliced(copiedUpTo));
    result.status = RegexStatus::Matched;
    result.text = std::move(out);
    return result;
}

namespace {

std::chrono::nanoseconds ThreadTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace

RegexBudget::RegexBudget(std::chrono::nanoseconds allowance) : m_allowance(allowance)
{
    if (allowance <= std::chrono::nanoseconds::zero()) {
        m_spent = true;
        return;
    }
    m_startedAt = ThreadTime();
    m_nextLook = std::chrono::steady_clock::now() + allowance;
}

bool RegexBudget::Spent()
{
    if (m_spent || (++m_calls & 15u) != 0)
        return m_spent;
    // The thread cannot have used more processor time than has elapsed: the processor clock
    // is read only once the allowance has elapsed, and a thread that was kept waiting gets
    // the rest of its allowance.
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextLook)
        return false;
    const auto used = ThreadTime() - m_startedAt;
    if (used >= m_allowance)
        m_spent = true;
    else
        m_nextLook = now + (m_allowance - used);
    return m_spent;
}

qsizetype RegexMatch::Start(int group) const
{
    return group >= 0 && 2 * group + 1 < m_spans.size() ? m_spans[2 * group] : -1;
}

qsizetype RegexMatch::End(int group) const
{
    return group >= 0 && 2 * group + 1 < m_spans.size() ? m_spans[2 * group + 1] : -1;
}

QString RegexMatch::Captured(int group) const
{
    const qsizetype start = Start(group);
    if (start < 0)
        return {};
    return m_subject.sliced(start, End(group) - start);
}

QString RegexMatch::Captured(QStringView name) const
{
    if (!m_code || name.isEmpty())
        return {};
    return Captured(NumberOf(*m_code, name));
}

} // namespace Tarnwick::Core::Text
