#pragma once

#include "Tarnwick.Core/Errors.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Tarnwick::Vault {

// A rules file that cannot be used; the message begins with the file's name.
class VaultRulesException : public Core::Error
{
public:
    using Core::Error::Error;
};

// What the rules file says of one secret name (or name pattern).
struct SecretRule
{
    std::optional<std::vector<QString>> Allowed{};
    std::optional<QString> Pattern{};
    bool Required = false;
    bool Differs = false;

    bool operator==(const SecretRule &) const = default;
};

// The file's content as read, before anything is compiled. A reader fills these; an absent
// rule (JSON null) is kept as such so that building the rules can refuse it.
struct VaultRulesSection
{
    std::vector<std::pair<QString, std::optional<SecretRule>>> Secrets{}; // in file order, keys as written
    std::vector<std::optional<QString>> Ignore{};
};

struct VaultRulesDocument
{
    std::optional<VaultRulesSection> Vault{};
};

// A secret name in which "*" stands for any run of characters; matches whole names without
// regard to case. Plain matching rather than a regular expression: nothing else in a name is
// special, and the match cannot run away on a long name.
class WildcardPattern
{
public:
    explicit WildcardPattern(const QString &pattern);
    bool Matches(const QString &name) const;

private:
    QString m_folded;
};

struct CompiledRule
{
    QString Name{}; // the key as written
    SecretRule Rule;
    std::optional<WildcardPattern> Wildcard{}; // only for a key with "*"
};

// The parsed rule set; immutable once built, so it can be shared by concurrent checks.
class VaultRules
{
public:
    // No rules, nothing ignored: stands for the absence of a rules file.
    VaultRules();

    // Builds the rule set from a read file. `source` begins every message about the file.
    // Fails with VaultRulesException for a rule that is null.
    static VaultRules FromDocument(const VaultRulesDocument &document, const QString &source);

    static const VaultRules &Empty();

    // The rule for a name: an exact rule first, then the wildcard rule with the longest literal
    // part (the first written among equals); null when none applies. Valid as long as the rules.
    const SecretRule *FindRule(const QString &name) const;
    bool IsIgnored(const QString &name) const;
    // A rule applies and it constrains the value (an "allowed" list, even empty, or a pattern).
    bool HasValueRule(const QString &name) const;
    // Keys of the exact rules with "required", in file order; a wildcard key requires nothing.
    std::vector<QString> RequiredNames() const;
    const QString &Source() const;

private:
    struct Data
    {
        std::vector<CompiledRule> exact;     // first writing's position, later equal key's rule
        std::vector<CompiledRule> wildcards; // longest literal part first
        std::vector<WildcardPattern> ignore;
        QString source;
    };
    explicit VaultRules(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}

    const CompiledRule *FindCompiled(const QString &name) const;

    std::shared_ptr<const Data> m_data;
};

} // namespace Tarnwick::Vault
