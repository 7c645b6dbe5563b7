#pragma once

#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Text/Regex.h"
#include "Tarnwick.Vault/VaultRules.h"

#include <QString>

#include <optional>

namespace Tarnwick::Vault {

// The regular-expression engine's refusal of a rule's "pattern": its description (a sentence
// naming the offset in the pattern) and the offset.
class RulePatternException : public Core::Error
{
public:
    RulePatternException(const QString &description, qsizetype offset) : Core::Error(description), m_offset(offset) {}
    qsizetype Offset() const { return m_offset; }

private:
    qsizetype m_offset;
};

namespace RulePatterns {

// The engine's limits stand in for the rules' one-second match time-out: a value on which a
// pattern runs away ends as RegexStatus::TooLong well within a second.
Core::Text::RegexOptions Options();

// The compiled "pattern" of the rule with `key`, none for an absent or empty pattern. Patterns
// are compiled once per text and shared (safe from any thread). A pattern the engine refuses
// fails with a VaultRulesException naming `source` and `key`, with a RulePatternException
// nested in it.
std::optional<Core::Text::Regex> Compile(const QString &key, const std::optional<QString> &pattern,
                                         const QString &source);

} // namespace RulePatterns

// Checks a value against the rule that applies to `name`: none when the value satisfies it (or
// no rule applies), otherwise the problem text, which names `name` as passed. Only the problem
// text leaves this function; the value goes into no text and no log. Safe from any thread.
// Rules that did not come through RulesFileReader may hold a pattern the engine refuses: that
// fails as RulePatterns::Compile does, naming `name` in place of the key.
std::optional<QString> ValidateValue(const VaultRules &rules, const QString &name, const QString &value);

} // namespace Tarnwick::Vault
