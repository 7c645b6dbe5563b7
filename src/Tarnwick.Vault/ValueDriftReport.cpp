#include "ValueDriftReport.h"

#include "SecretNames.h"

#include <QHash>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

namespace Tarnwick::Vault {

bool ValueDriftRow::IsMissingSomewhere() const
{
    return std::any_of(Cells.begin(), Cells.end(), [](const ValueCell &c) { return c.State == ValueState::Missing; });
}

bool ValueDriftRow::IsUnreadableSomewhere() const
{
    return std::any_of(Cells.begin(), Cells.end(), [](const ValueCell &c) { return c.State == ValueState::Unreadable; });
}

bool ValueDriftRow::ValuesDiffer() const
{
    std::set<std::pair<int, int>> seen;
    for (const auto &cell : Cells) {
        if (cell.State == ValueState::Present || cell.State == ValueState::Disabled)
            seen.emplace(static_cast<int>(cell.State), cell.Group);
    }
    return seen.size() > 1;
}

bool ValueDriftRow::HasDrift() const
{
    return IsMissingSomewhere() || (ValuesDiffer() && !ExpectedToDiffer);
}

ValueDriftReport::ValueDriftReport(std::vector<VaultReference> vaults, std::vector<ValueDriftRow> rows,
                                   std::vector<std::optional<QString>> errors)
    : m_vaults(std::move(vaults)), m_rows(std::move(rows)), m_errors(std::move(errors))
{
}

ValueDriftReport ValueDriftReport::Build(std::vector<VaultReference> vaults,
                                         const std::vector<FingerprintMap> &fingerprints,
                                         std::vector<std::optional<QString>> errors)
{
    if (fingerprints.size() != vaults.size() || errors.size() != vaults.size())
        throw std::invalid_argument("There must be one set of fingerprints and one error entry per vault.");
    std::vector<QString> names;
    for (const auto &map : fingerprints) {
        for (const auto &entry : map.Entries())
            names.push_back(entry.first);
    }
    names = SecretNames::Distinct(names);
    SecretNames::Sort(names);
    std::vector<ValueDriftRow> rows;
    rows.reserve(names.size());
    for (const auto &name : names)
        rows.push_back(BuildRow(name, fingerprints));
    return ValueDriftReport(std::move(vaults), std::move(rows), std::move(errors));
}

ValueDriftRow ValueDriftReport::BuildRow(const QString &name, const std::vector<FingerprintMap> &fingerprints)
{
    // Groups are numbered in order of first appearance along the vaults, so the first readable
    // value is always group 0 and a value seen again reuses its first number.
    QHash<QString, int> groups;
    ValueDriftRow row{name, {}, false};
    row.Cells.reserve(fingerprints.size());
    for (const auto &map : fingerprints) {
        const SecretFingerprint *entry = map.Find(name);
        if (!entry) {
            row.Cells.push_back({ValueState::Missing, -1});
        } else if (entry->State == ValueState::Present && entry->Fingerprint) {
            auto it = groups.constFind(*entry->Fingerprint);
            int group = it != groups.constEnd() ? *it : static_cast<int>(groups.size());
            if (it == groups.constEnd())
                groups.insert(*entry->Fingerprint, group);
            row.Cells.push_back({ValueState::Present, group});
        } else {
            row.Cells.push_back({entry->State, -1});
        }
    }
    return row;
}

ValueDriftReport ValueDriftReport::ApplyRules(const VaultRules &rules) const
{
    std::vector<ValueDriftRow> rows;
    for (const auto &row : m_rows) {
        if (rules.IsIgnored(row.SecretName))
            continue;
        ValueDriftRow kept = row;
        const SecretRule *rule = rules.FindRule(row.SecretName);
        kept.ExpectedToDiffer = rule && rule->Differs;
        rows.push_back(std::move(kept));
    }
    return ValueDriftReport(m_vaults, std::move(rows), m_errors);
}

} // namespace Tarnwick::Vault
