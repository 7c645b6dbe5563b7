#include "NameDriftReport.h"

#include "SecretNames.h"

#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace Tarnwick::Vault {

bool NameDriftRow::HasDrift() const
{
    return std::find(Present.begin(), Present.end(), false) != Present.end();
}

NameDriftReport::NameDriftReport(std::vector<VaultReference> vaults, std::vector<NameDriftRow> rows)
    : m_vaults(std::move(vaults)), m_rows(std::move(rows))
{
}

int NameDriftReport::DriftCount() const
{
    return static_cast<int>(
        std::count_if(m_rows.begin(), m_rows.end(), [](const NameDriftRow &r) { return r.HasDrift(); }));
}

NameDriftReport NameDriftReport::Build(std::vector<VaultReference> vaults,
                                       const std::vector<std::vector<QString>> &names)
{
    if (names.size() != vaults.size())
        throw std::invalid_argument("There must be one list of names per vault.");
    std::vector<QSet<QString>> sets(names.size());
    std::vector<QString> all;
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (const auto &name : names[i]) {
            sets[i].insert(name.toCaseFolded());
            all.push_back(name);
        }
    }
    all = SecretNames::Distinct(all);
    SecretNames::Sort(all);
    std::vector<NameDriftRow> rows;
    rows.reserve(all.size());
    for (const auto &name : all) {
        NameDriftRow row{name, {}};
        const QString key = name.toCaseFolded();
        for (const auto &set : sets)
            row.Present.push_back(set.contains(key));
        rows.push_back(std::move(row));
    }
    return NameDriftReport(std::move(vaults), std::move(rows));
}

NameDriftReport NameDriftReport::ApplyRules(const VaultRules &rules) const
{
    std::vector<NameDriftRow> rows;
    std::copy_if(m_rows.begin(), m_rows.end(), std::back_inserter(rows),
                 [&](const NameDriftRow &r) { return !rules.IsIgnored(r.SecretName); });
    return NameDriftReport(m_vaults, std::move(rows));
}

} // namespace Tarnwick::Vault
