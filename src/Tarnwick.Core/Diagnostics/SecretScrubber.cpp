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

// The engine's Unicode classes are wider than these patterns mean: its \w takes every number
// (so "²" or "Ⅷ" would join the word "Bearer" that follows them and hide it) and its \s takes
// U+180E (so a value would end there and its rest pass). The classes are written out instead:
// a word character is a letter, a combining mark, a decimal digit or connector punctuation; white
// space is tab, line feed, vertical tab, form feed, carriage return, U+0085 and the Unicode
// separators.
QString Expand(QString pattern)
{
    static const QString word = QStringLiteral("\\p{L}\\p{Mn}\\p{Mc}\\p{Nd}\\p{Pc}");
    static const QString space = QStringLiteral("\\t\\n\\x{0B}\\f\\r\\x{85}\\p{Z}");
    pattern.replace(QStringLiteral("{WORD}"), word);
    pattern.replace(QStringLiteral("{SPACE}"), space);
    // Every \b of these patterns comes before a letter, where it means "not after a word character".
    pattern.replace(QStringLiteral("{START}"), QStringLiteral("(?<![") + word + QStringLiteral("])"));
    pattern.replace(QStringLiteral("{S}"), QStringLiteral("[") + space + QStringLiteral("]"));
    return pattern;
}

// A pattern that does not compile leaves an empty expression, and Scrub then masks every text.
std::optional<Regex> Prepare(const QString &pattern, bool ignoreCase, bool dotAll)
{
    RegexOptions options;
    options.ignoreCase = ignoreCase;
    options.dotAll = dotAll;
    options.budgeted = true;
    return Regex::Compile(Expand(pattern), options).regex;
}

// Each expression is compiled on first use by a static initialisation that concurrent first
// callers share, and then used by every thread without a lock.

// A PEM private key, from its BEGIN line to its END line (or to the end of a text cut short);
// the two lines stay so the reader sees what was there. The match begins at the B of BEGIN, the
// dashes before it left in place: a search for the dash stopped at every dash of a long token.
const std::optional<Regex> &PrivateKeyBlock()
{
    static const auto regex = Prepare(
        QStringLiteral(
            R"re((?<=-----)(?<head>BEGIN (?<kind>(?:[A-Z0-9]+ )*)PRIVATE KEY-----)(?:(?!-----END )[\s\S])*+(?<tail>(?:-----END \k<kind>PRIVATE KEY-----)?))re"),
        false, false);
    return regex;
}

// The key of a key=value secret with its separator. Keys that can only name a credential also
// take a colon ("password: x"); the generic words (token, secret, sig, code) only take "=", since
// "code: 404" or "token: the request failed" in a message is no credential.
const QString &SecretKey()
{
    static const QString key = QStringLiteral(
        R"re((?:(?:password|pwd|account{S}?key|shared{S}?access{S}?key|shared{S}?access{S}?signature|client{S}?secret|client_secret|api{S}?key|api_key){S}*[:=]|(?:access{S}?token|access_token|refresh{S}?token|refresh_token|id_token|token|secret|sig|code){S}*=))re");
    return key;
}

// The names of the JSON properties that hold a secret.
const QString &JsonSecretNames()
{
    static const QString names = QStringLiteral(
        "password|pwd|secret|clientSecret|client_secret|token|accessToken|access_token|refreshToken|refresh_token|"
        "id_token|apiKey|api_key|value");
    return names;
}

// Where a JSON property named as a secret begins, perhaps as the first of an object or array. A
// value or credential never begins there (`pwd=` above `{"password": "x"}`): the JSON step masks
// that property's value whole.
const QString &NotAJsonSecretName()
{
    static const QString notName =
        QStringLiteral(R"re((?![{\[]*+"(?:)re") + JsonSecretNames() + QStringLiteral(R"re()"{S}*:))re");
    return notName;
}

// The same key written without white space, as it stands inside a run of other characters.
const QString &TightSecretKey()
{
    static const QString key = QString(SecretKey()).remove(QStringLiteral("{S}?")).remove(QStringLiteral("{S}*"));
    return key;
}

// A run of the characters of the class `chars` (written without its brackets) in which a key of
// the key=value step is left to that step wherever its value stands apart from the run: after
// white space or after a character that ends the run (`Bearer db.password: x`). The run ends
// before such a key, and that step masks its value whole; taken into the run, the key's name would
// be masked and its value left behind. A key whose separator and value adjoin it stays in the run,
// with a quoted value that `adjoined` takes (spaces and all), so that the run ends no sooner than
// it would without the key (`Authorization: Basic svc.password=x&y`). The run never begins with a
// key.
//
// A key is a word of letters and its separator is ":" or "=", so the run is taken one stretch
// between separators at a time, and only the word that ends a stretch is compared with the keys:
// a long credential costs about one look at each character. `stretch` is `chars` without ":" and
// "="; when the two are the same, the run has no separators and so holds no key but at its end.
QString KeyAwareRun(const QString &chars, const QString &stretch, const QString &adjoined)
{
    const QString key = QStringLiteral("{START}") + SecretKey();
    const QString start = QStringLiteral("(?=[") + chars + QStringLiteral("])(?!") + key + QStringLiteral(")");
    // The stretch up to the word of letters that ends it, if any.
    const QString toLastWord = QStringLiteral("(?>[") + stretch + QStringLiteral("]*(?<![A-Za-z_]))");
    const QString word = QStringLiteral("[A-Za-z_]*+");
    if (chars == stretch)
        return start + toLastWord + QStringLiteral("(?(?=") + key + QStringLiteral(")|") + word + QStringLiteral(")");
    const QString adjoinedKey = QStringLiteral("(?:{START}") + TightSecretKey() + adjoined + QStringLiteral(")?");
    const QString wordAndSeparator = word + QStringLiteral("(?:[:=]|(?![") + chars + QStringLiteral("]))");
    return start + QStringLiteral("(?:") + toLastWord + QStringLiteral("(?:[:=]|(?(?=") + key + QStringLiteral(")") +
           adjoinedKey + QStringLiteral("|") + wordAndSeparator + QStringLiteral(")))*+");
}

// The value of a key=value secret: quoted, or up to the next separator. A value that is empty
// never takes the key or JSON name that follows it, on its line or the next (`password:` above
// `client_secret: x`), and a value ends before a key whose own value stands apart
// (`--password: x`): the key=value step masks each of them on its own.
const QString &SecretValue()
{
    static const QString value =
        NotAJsonSecretName() + QStringLiteral(R"re((?:"[^"]*"|'[^']*'|)re") +
        KeyAwareRun(QStringLiteral(R"re(^;{SPACE}&"',)re"), QStringLiteral(R"re(^;{SPACE}&"',:=)re"),
                    QStringLiteral(R"re((?=[^;{SPACE}&"',]))re")) +
        QStringLiteral(")");
    return value;
}

// The credential may stand in quotes (`Authorization: "Bearer x"`), and the name itself too, as
// in JSON; a quoted credential is masked up to its closing quote, spaces and all. A name and
// separator that end a line take the first word of the next line as their credential, unless
// that word begins a key or a JSON property named as a secret, which their own steps mask.
const std::optional<Regex> &AuthorizationHeader()
{
    static const auto regex =
        Prepare(QStringLiteral(R"re((?<name>{START}Authorization["']?{S}*[:=]{S}*)(?:)re") + NotAJsonSecretName() +
                    QStringLiteral(R"re((?<q>["'])(?:(?!\k<q>)[^\n])*+\k<q>?|(?:Bearer{S}+|Basic{S}+)?)re") +
                    NotAJsonSecretName() +
                    KeyAwareRun(QStringLiteral("^{SPACE},;"), QStringLiteral("^{SPACE},;:="),
                                QStringLiteral(R"re((?:"[^"]*"|'[^']*'|(?=[^{SPACE},;])))re")) +
                    QStringLiteral(")"),
                true, false);
    return regex;
}

// The scheme word may end a line (AUTH_SCHEME=Bearer) and a key and its value follow it, on that
// line or the next. The token ends before a key that the key=value step masks, whatever leads up
// to the key (`db.password`, `--password`, `spring.datasource.password`), so that step still
// sees it; any other token that goes on past "=" (DB_PASSWORD=value) is masked up to where that
// value would end. Either way the value is masked whole, whichever of the two steps runs first.
const std::optional<Regex> &BearerToken()
{
    static const auto regex = [] {
        const QString token = QStringLiteral(R"re(A-Za-z0-9\-._~+/)re");
        return Prepare(QStringLiteral(R"re({START}Bearer{S}++)re") + KeyAwareRun(token, token, {}) +
                           QStringLiteral(R"re(=*+(?:(?<==)(?![)\]}]))re") + SecretValue() + QStringLiteral(")?"),
                       true, false);
    }();
    return regex;
}

// A run of token characters that has no dot where one must follow cannot start a token anywhere
// inside it either, so the search resumes after the run (*SKIP) instead of rescanning it from
// every "eyJ" within: that made a long run cost the square of its length.
const std::optional<Regex> &WebToken()
{
    static const auto regex =
        Prepare(QStringLiteral(R"re({START}eyJ[A-Za-z0-9_-]{5,}+(*SKIP)\.[A-Za-z0-9_-]{5,}+(*SKIP)\.[A-Za-z0-9_-]*)re"),
                false, false);
    return regex;
}

// The user name may be empty: a Redis address gives only a password (rediss://:password@host).
const std::optional<Regex> &UrlPassword()
{
    static const auto regex =
        Prepare(QStringLiteral(R"re((?<start>://[^/{SPACE}:@]*:)[^@{SPACE}/]+@)re"), false, false);
    return regex;
}

const std::optional<Regex> &JsonSecret()
{
    static const auto regex = Prepare(QStringLiteral(R"re("(?<key>)re") + JsonSecretNames() +
                                          QStringLiteral(R"re()"{S}*:{S}*"(?:[^"\\]|\\.)*")re"),
                                      true, false);
    return regex;
}

const std::optional<Regex> &KeyValueSecret()
{
    static const auto regex =
        Prepare(QStringLiteral("(?<key>{START}") + SecretKey() + QStringLiteral("{S}*)") + SecretValue(), true, false);
    return regex;
}

// In the three database expressions, once the opening words are found, a failure to find the
// closing ones further on means no later start can find them either: (*COMMIT) ends the search
// there rather than rescanning the rest of the text from every later opening.
const std::optional<Regex> &DuplicateKey()
{
    static const auto regex =
        Prepare(QStringLiteral(R"re(The duplicate key value is \((*COMMIT).*\)\.)re"), false, true);
    return regex;
}

const std::optional<Regex> &TruncatedValue()
{
    static const auto regex = Prepare(QStringLiteral(R"re(Truncated value: '(*COMMIT).*'\.)re"), false, true);
    return regex;
}

const std::optional<Regex> &ConvertedValue()
{
    static const auto regex =
        Prepare(QStringLiteral(R"re(converting the (?<type>[{WORD}]++) value '(*COMMIT).*' to)re"), false, true);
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
    {&PrivateKeyBlock, u"${head}***${tail}"},
    {&AuthorizationHeader, u"${name}${q}***${q}"},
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
std::optional<QString> Apply(const Step (&steps)[Count], QString text, bool &changed, Text::RegexBudget *budget)
{
    for (const Step &step : steps) {
        const std::optional<Regex> &regex = step.regex();
        if (!regex)
            return std::nullopt;
        Text::RegexReplaceResult replaced = regex->Replace(text, step.replacement, budget);
        if (replaced.status == RegexStatus::NoMatch)
            continue;
        if (replaced.status != RegexStatus::Matched)
            return std::nullopt;
        text = std::move(replaced.text);
        changed = true;
    }
    return text;
}

std::optional<QString> ScrubOnce(const QString &text, bool &changed, Text::RegexBudget *budget)
{
    std::optional<QString> credentialsMasked = Apply(CredentialSteps, text, changed, budget);
    if (!credentialsMasked)
        return std::nullopt;
    return Apply(SqlValueSteps, std::move(*credentialsMasked), changed, budget);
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

// Up to this length no pattern can take long even when it rescans from every start (each start
// costs at most the text's length), so these texts, every ordinary log line among them, go
// without the budget and its clock reads.
constexpr qsizetype SmallText = 4096;

QString ScrubWithin(const QString &text, std::optional<std::chrono::nanoseconds> allowance)
{
    if (text.isEmpty())
        return {};
    std::optional<Text::RegexBudget> budget;
    if (allowance)
        budget.emplace(*allowance);
    Text::RegexBudget *const spent = budget ? &*budget : nullptr;
    QString current = WithoutLoneSurrogates(text);
    for (int pass = 0; pass < MaxPasses; ++pass) {
        bool changed = false;
        std::optional<QString> next = ScrubOnce(current, changed, spent);
        if (!next)
            return Unchecked();
        if (!changed || *next == current)
            return current;
        current = std::move(*next);
    }
    return Unchecked();
}

} // namespace

QString SecretScrubber::Scrub(const QString &text)
{
    return ScrubWithin(text,
                       text.size() > SmallText ? std::optional(std::chrono::nanoseconds(WorkBudget)) : std::nullopt);
}

QString SecretScrubber::Scrub(const QString &text, std::chrono::nanoseconds budget)
{
    return ScrubWithin(text, budget);
}

QString SecretScrubber::WithoutSqlValues(const QString &text)
{
    bool changed = false;
    std::optional<Text::RegexBudget> budget;
    if (text.size() > SmallText)
        budget.emplace(WorkBudget);
    std::optional<QString> masked = Apply(SqlValueSteps, text, changed, budget ? &*budget : nullptr);
    return masked ? *masked : Unchecked();
}

} // namespace Tarnwick::Core
