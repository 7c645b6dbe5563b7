#include "RulesValidation.h"

#include <QStringList>

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>

namespace Tarnwick::Vault {

using Core::Text::Regex;
using Core::Text::RegexStatus;

namespace {

// Compiled patterns by their text: every load of the rules file, and every value check after
// it, asks for the same few patterns. Bounded, so a long session cannot grow it without end.
class PatternCache
{
public:
    std::optional<Regex> Find(const QString &pattern)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_patterns.find(pattern);
        if (found == m_patterns.end())
            return std::nullopt;
        return found->second;
    }

    void Add(const Regex &regex)
    {
        std::lock_guard lock(m_mutex);
        if (m_patterns.size() >= 256)
            m_patterns.clear();
        m_patterns.insert_or_assign(regex.Pattern(), regex);
    }

private:
    std::mutex m_mutex;
    std::map<QString, Regex> m_patterns;
};

PatternCache &Cache()
{
    static PatternCache cache;
    return cache;
}

QString Describe(const Core::Text::RegexError &error)
{
    QString message = error.message;
    if (!message.isEmpty())
        message[0] = message[0].toUpper();
    return message + QStringLiteral(" at offset ") + QString::number(error.offset) + QLatin1Char('.');
}

} // namespace

Core::Text::RegexOptions RulePatterns::Options()
{
    // Ten million backtracking steps take well under a tenth of a second here; an honest pattern
    // on a secret value needs a tiny fraction of them, a runaway one reaches them at once.
    Core::Text::RegexOptions options;
    options.ignoreCase = false;
    options.matchLimit = 10'000'000;
    options.memoryLimitKiB = 64 * 1024;
    return options;
}

std::optional<Regex> RulePatterns::Compile(const QString &key, const std::optional<QString> &pattern,
                                           const QString &source)
{
    if (!pattern || pattern->isEmpty())
        return std::nullopt;
    if (auto cached = Cache().Find(*pattern))
        return cached;
    auto compiled = Regex::Compile(*pattern, Options());
    if (!compiled) {
        const QString description = Describe(compiled.error);
        try {
            throw RulePatternException(description, compiled.error.offset);
        } catch (const RulePatternException &) {
            std::throw_with_nested(VaultRulesException(source + QStringLiteral(": the pattern for ") + key +
                                                       QStringLiteral(" is not a valid regular expression. ") +
                                                       description));
        }
    }
    Cache().Add(*compiled.regex);
    return compiled.regex;
}

std::optional<QString> ValidateValue(const VaultRules &rules, const QString &name, const QString &value)
{
    const SecretRule *rule = rules.FindRule(name);
    if (!rule)
        return std::nullopt;
    if (rule->Allowed && std::find(rule->Allowed->begin(), rule->Allowed->end(), value) == rule->Allowed->end()) {
        const QStringList entries(rule->Allowed->begin(), rule->Allowed->end());
        return name + QStringLiteral(" must be one of: ") + entries.join(QStringLiteral(", ")) + QLatin1Char('.');
    }
    // Rules built from a read file had their patterns compiled at load; this finds them again.
    const auto pattern = RulePatterns::Compile(name, rule->Pattern, rules.Source());
    if (!pattern)
        return std::nullopt;
    switch (pattern->Match(value).Status()) {
    case RegexStatus::Matched: return std::nullopt;
    case RegexStatus::NoMatch:
        return name + QStringLiteral(" does not match the pattern ") + *rule->Pattern + QLatin1Char('.');
    case RegexStatus::TooLong:
    case RegexStatus::Failed:
        // Neither a match nor a proven mismatch: the value could not be checked in time.
        break;
    }
    return name + QStringLiteral(": the pattern ") + *rule->Pattern + QStringLiteral(" took too long to check.");
}

} // namespace Tarnwick::Vault
