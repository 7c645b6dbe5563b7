#include "RuleCheckReport.h"

#include <QSet>

namespace Tarnwick::Vault {

QString RuleCheckTexts::Disabled()
{
    return QStringLiteral("disabled, so its value cannot be read.");
}

QString RuleCheckTexts::NoPermission()
{
    return QStringLiteral("no permission to read the value.");
}

QString RuleCheckTexts::RequiredButMissing(const QString &key)
{
    return key + QStringLiteral(" is required but missing.");
}

std::vector<RuleProblem> MissingRequired(const VaultRules &rules, const QString &vaultName,
                                         const std::vector<QString> &listedNames)
{
    QSet<QString> present;
    for (const QString &name : listedNames) {
        if (!rules.IsIgnored(name))
            present.insert(name.toCaseFolded());
    }
    std::vector<RuleProblem> problems;
    for (const QString &key : rules.RequiredNames()) {
        if (!present.contains(key.toCaseFolded()))
            problems.push_back(RuleProblem{vaultName, key, RuleCheckTexts::RequiredButMissing(key)});
    }
    return problems;
}

} // namespace Tarnwick::Vault
