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
    return std::any_of(Cells.begin(), Cells.end(),
                       [](const ValueCell &c) { return c.State == ValueState::Unreadable; });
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
    Builder builder(fingerprints);
    builder.BuildRows(builder.Count());
    return ValueDriftReport(std::move(vaults), builder.TakeRows(), std::move(errors));
}

namespace {

// Groups are numbered in order of first appearance along the vaults, so the first readable value
// is always group 0 and a value seen again reuses its first number. A row has few cells: a short
// list of the fingerprints seen so far beats a hash.
template<typename Entries>
ValueDriftRow RowOf(const QString &name, std::size_t vaults, Entries entryAt)
{
    std::vector<const QString *> groups;
    ValueDriftRow row{name, {}, false};
    row.Cells.reserve(vaults);
    for (std::size_t v = 0; v < vaults; ++v) {
        const SecretFingerprint *entry = entryAt(v);
        if (!entry) {
            row.Cells.push_back({ValueState::Missing, -1});
        } else if (entry->State == ValueState::Present && entry->Fingerprint) {
            const auto seen = std::find_if(groups.begin(), groups.end(), [&entry](const QString *fingerprint) {
                return *fingerprint == *entry->Fingerprint;
            });
            const int group = static_cast<int>(seen - groups.begin());
            if (seen == groups.end())
                groups.push_back(&*entry->Fingerprint);
            row.Cells.push_back({ValueState::Present, group});
        } else {
            row.Cells.push_back({entry->State, -1});
        }
    }
    return row;
}

} // namespace

ValueDriftRow ValueDriftReport::BuildRow(const QString &name, const std::vector<FingerprintMap> &fingerprints)
{
    return RowOf(name, fingerprints.size(), [&](std::size_t v) { return fingerprints[v].Find(name); });
}

ValueDriftReport::Builder::Builder(const std::vector<FingerprintMap> &fingerprints) : m_vaultCount(fingerprints.size())
{
    // Folded name -> index into m_names; a map holds each folded name at most once.
    QHash<QString, std::size_t> index;
    std::vector<std::vector<std::size_t>> nameOf(fingerprints.size());
    for (std::size_t v = 0; v < fingerprints.size(); ++v) {
        const auto &entries = fingerprints[v].Entries();
        nameOf[v].reserve(entries.size());
        for (const auto &entry : entries) {
            const qsizetype known = index.size();
            std::size_t &name = index[entry.first.toCaseFolded()];
            if (index.size() != known) {
                name = m_names.size();
                m_names.push_back(entry.first);
            }
            nameOf[v].push_back(name);
        }
    }
    m_cells.assign(m_names.size() * m_vaultCount, nullptr);
    for (std::size_t v = 0; v < fingerprints.size(); ++v) {
        const auto &entries = fingerprints[v].Entries();
        for (std::size_t e = 0; e < entries.size(); ++e)
            m_cells[nameOf[v][e] * m_vaultCount + v] = &entries[e].second;
    }
    // Names that compare equal keep the order of first appearance, as a stable sort of the
    // distinct names would. Each name is folded once for the sort.
    std::vector<SecretNames::Folded> folded;
    folded.reserve(m_names.size());
    for (const QString &name : m_names)
        folded.push_back(SecretNames::Folded::Of(name));
    m_order.resize(m_names.size());
    for (std::size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = i;
    std::stable_sort(m_order.begin(), m_order.end(), [&folded](std::size_t a, std::size_t b) {
        return SecretNames::Compare(folded[a], folded[b]) < 0;
    });
    m_rows.reserve(m_order.size());
}

void ValueDriftReport::Builder::BuildRows(std::size_t count)
{
    const std::size_t end = std::min(m_order.size(), m_rows.size() + count);
    while (m_rows.size() < end) {
        const std::size_t name = m_order[m_rows.size()];
        const SecretFingerprint *const *cells = &m_cells[name * m_vaultCount];
        m_rows.push_back(RowOf(m_names[name], m_vaultCount, [cells](std::size_t v) { return cells[v]; }));
    }
}

ValueDriftReport ValueDriftReport::ApplyRules(const VaultRules &rules) const &
{
    return ValueDriftReport(*this).ApplyRules(rules);
}

ValueDriftReport ValueDriftReport::ApplyRules(const VaultRules &rules) &&
{
    std::vector<ValueDriftRow> rows;
    rows.reserve(m_rows.size());
    for (auto &row : m_rows) {
        if (rules.IsIgnored(row.SecretName))
            continue;
        const SecretRule *rule = rules.FindRule(row.SecretName);
        row.ExpectedToDiffer = rule && rule->Differs;
        rows.push_back(std::move(row));
    }
    m_rows.clear();
    return ValueDriftReport(std::move(m_vaults), std::move(rows), std::move(m_errors));
}

} // namespace Tarnwick::Vault
