#include "SecretScrubber.h"

#include "Tarnwick.Core/Text/Regex.h"

#include <optional>

namespace Tarnwick::Core {

namespace {

using Text::Regex;
using Text::RegexOptions;
using Text::RegexStatus;

// What a text becomes when the engine gives up on it: a text that could not be checked may hold
// a secret, so none of it is passed on.
const QString &Unchecked()
{
    static const QString text = QStringLiteral("[text removed: it could not be checked for secrets]");
    return text;
}

// A pattern that does not compile leaves an empty expression, and Scrub then masks every text.
std::optional<Regex> Prepare(const QString &pattern, bool ignoreCase, bool dotAll)
{
    RegexOptions options;
    options.ignoreCase = ignoreCase;
    options.dotAll = dotAll;
    return Regex::Compile(pattern, options).regex;
}

// Each expression is compiled on first use by a static initialisation that concurrent first
// callers share, and then used by every thread without a lock.

const std::optional<Regex> &AuthorizationHeader()
{
    static const auto regex = Prepare(QStringLiteral(R"re((?<name>\bAuthorization\s*[:=]\s*)(?:Bearer\s+|Basic\s+)?[^\s,;]+)re"),
                                      true, false);
    return regex;
}

const std::optional<Regex> &BearerToken()
{
    static const auto regex = Prepare(QStringLiteral(R"re(\bBearer\s+[A-Za-z0-9\-._~+/]+=*)re"), true, false);
    return regex;
}

const std::optional<Regex> &WebToken()
{
    static const auto regex = Prepare(QStringLiteral(R"re(\beyJ[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]*)re"),
                                      false, false);
    return regex;
}

const std::optional<Regex> &UrlPassword()
{
    static const auto regex = Prepare(QStringLiteral(R"re((?<start>://[^/\s:@]+:)[^@\s/]+@)re"), false, false);
    return regex;
}

const std::optional<Regex> &JsonSecret()
{
    static const auto regex = Prepare(
        QStringLiteral(
            R"re("(?<key>password|pwd|secret|clientSecret|client_secret|token|accessToken|access_token|refreshToken|refresh_token|id_token|apiKey|api_key|value)"\s*:\s*"(?:[^"\\]|\\.)*")re"),
        true, false);
    return regex;
}

const std::optional<Regex> &KeyValueSecret()
{
    static const auto regex = Prepare(
        QStringLiteral(
            R"re((?<key>\b(?:password|pwd|account\s?key|shared\s?access\s?key|shared\s?access\s?signature|client\s?secret|client_secret|access\s?token|access_token|refresh\s?token|refresh_token|id_token|api\s?key|api_key|token|secret|sig|code)\s*=\s*)(?:"[^"]*"|'[^']*'|[^;\s&"',]+))re"),
        true, false);
    return regex;
}

const std::optional<Regex> &DuplicateKey()
{
    static const auto regex = Prepare(QStringLiteral(R"re(The duplicate key value is \(.*\)\.)re"), false, true);
    return regex;
}

const std::optional<Regex> &TruncatedValue()
{
    static const auto regex = Prepare(QStringLiteral(R"re(Truncated value: '.*'\.)re"), false, true);
    return regex;
}

const std::optional<Regex> &ConvertedValue()
{
    static const auto regex = Prepare(QStringLiteral(R"re(converting the (?<type>\w+) value '.*' to)re"), false, true);
    return regex;
}

struct Step
{
    const std::optional<Regex> &(*regex)();
    QStringView replacement;
};

// Credentials first, in this order: a whole Authorization header goes before a bare bearer
// token could leave its scheme word behind, and JSON properties go before key=value pairs.
const Step CredentialSteps[] = {
    {&AuthorizationHeader, u"${name}***"},
    {&BearerToken, u"Bearer ***"},
    {&WebToken, u"***"},
    {&UrlPassword, u"${start}***@"},
    {&JsonSecret, u"\"${key}\":\"***\""},
    {&KeyValueSecret, u"${key}***"},
};

const Step SqlValueSteps[] = {
    {&DuplicateKey, u"The duplicate key value is (...)."},
    {&TruncatedValue, u"Truncated value: '...'."},
    {&ConvertedValue, u"converting the ${type} value '...' to"},
};

// Runs the steps in order on the text; none when the engine gave up on it. `changed` is set
// when some step replaced a match (possibly by the same characters).
template<std::size_t Count>
std::optional<QString> Apply(const Step (&steps)[Count], QString text, bool &changed)
{
    for (const Step &step : steps) {
        const std::optional<Regex> &regex = step.regex();
        if (!regex)
            return std::nullopt;
        Text::RegexReplaceResult replaced = regex->Replace(text, step.replacement);
        if (replaced.status == RegexStatus::NoMatch)
            continue;
        if (replaced.status != RegexStatus::Matched)
            return std::nullopt;
        text = std::move(replaced.text);
        changed = true;
    }
    return text;
}

std::optional<QString> ScrubOnce(const QString &text, bool &changed)
{
    std::optional<QString> credentialsMasked = Apply(CredentialSteps, text, changed);
    if (!credentialsMasked)
        return std::nullopt;
    return Apply(SqlValueSteps, std::move(*credentialsMasked), changed);
}

// A lone surrogate matches no pattern item, so inside a value it would end the match early and
// let the rest of the value through. Made a replacement character, it is part of the value.
QString WithoutLoneSurrogates(const QString &text)
{
    QString result = text;
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < length && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            result[i] = QChar::ReplacementCharacter;
    }
    return result;
}

// A masked text can hold a match the first pass could not see: a quoted key=value secret
// becomes "key=***", and what followed the closing quote now extends the value; a password
// with a space in a URL becomes one once the key=value step has masked it. A few more passes
// settle every such text, so that scrubbing a scrubbed text changes nothing.
constexpr int MaxPasses = 8;

} // namespace

QString SecretScrubber::Scrub(const QString &text)
{
    if (text.isEmpty())
        return {};
    QString current = WithoutLoneSurrogates(text);
    for (int pass = 0; pass < MaxPasses; ++pass) {
        bool changed = false;
        std::optional<QString> next = ScrubOnce(current, changed);
        if (!next)
            return Unchecked();
        if (!changed || *next == current)
            return current;
        current = std::move(*next);
    }
    return Unchecked();
}

QString SecretScrubber::WithoutSqlValues(const QString &text)
{
    bool changed = false;
    std::optional<QString> masked = Apply(SqlValueSteps, text, changed);
    return masked ? *masked : Unchecked();
}

} // namespace Tarnwick::Core
