#pragma once

#include "Tarnwick.Vault/VaultRecords.h"
#include "Tarnwick.Vault/VaultRules.h"

#include <QString>

#include <vector>

namespace Tarnwick::Vault {

// One finding of a rules check, or one value left unchecked with the reason in Message.
struct RuleProblem
{
    QString VaultName{};
    QString SecretName{};
    QString Message{};

    bool operator==(const RuleProblem &) const = default;
};

struct RuleCheckReport
{
    std::vector<VaultReference> Vaults{}; // as passed to the check
    std::vector<RuleProblem> Problems{};
    std::vector<RuleProblem> NotChecked{};
    int ValuesChecked = 0; // values read and validated, with or without a problem

    // A check that left some value unread has not passed.
    bool Passed() const { return Problems.empty() && NotChecked.empty(); }

    bool operator==(const RuleCheckReport &) const = default;
};

// The reasons a value is left unchecked; they begin in lower case because screens show them
// after the secret's name.
namespace RuleCheckTexts {
QString Disabled();     // "disabled, so its value cannot be read."
QString NoPermission(); // "no permission to read the value."
QString RequiredButMissing(const QString &key);
} // namespace RuleCheckTexts

// The required-name problems of one vault, in the rules' file order: a required key that no
// listed secret bears (without regard to case) once the ignored secrets are dropped. Disabled
// secrets belong in `listedNames`: they are present, only unreadable.
std::vector<RuleProblem> MissingRequired(const VaultRules &rules, const QString &vaultName,
                                         const std::vector<QString> &listedNames);

} // namespace Tarnwick::Vault
