#pragma once

#include "SecretFingerprint.h"
#include "VaultRecords.h"
#include "VaultRules.h"

#include <QString>

#include <optional>
#include <vector>

namespace Tarnwick::Vault {

// One secret name's row of a value comparison.
struct ValueDriftRow
{
    QString SecretName{};           // as first met in vault order
    std::vector<ValueCell> Cells{}; // one per vault, in the report's vault order
    bool ExpectedToDiffer = false;

    bool IsMissingSomewhere() const;
    bool IsUnreadableSomewhere() const;
    // Present and Disabled cells hold more than one distinct (state, group): a disabled cell is
    // a value of its own, unlike any present one; unreadable and missing cells take no part.
    bool ValuesDiffer() const;
    // A secret missing somewhere drifts even where its values are expected to differ.
    bool HasDrift() const;

    bool operator==(const ValueDriftRow &) const = default;
};

// A value comparison: group numbers and states only, never a value or a fingerprint.
class ValueDriftReport
{
public:
    ValueDriftReport(std::vector<VaultReference> vaults, std::vector<ValueDriftRow> rows,
                     std::vector<std::optional<QString>> errors);

    const std::vector<VaultReference> &Vaults() const { return m_vaults; }
    const std::vector<ValueDriftRow> &Rows() const { return m_rows; }
    const std::vector<std::optional<QString>> &Errors() const { return m_errors; } // one per vault

    // Fails with std::invalid_argument unless there is one map and one error entry per vault.
    static ValueDriftReport Build(std::vector<VaultReference> vaults, const std::vector<FingerprintMap> &fingerprints,
                                  std::vector<std::optional<QString>> errors);
    static ValueDriftRow BuildRow(const QString &name, const std::vector<FingerprintMap> &fingerprints);

    // A new report without the ignored names, each row's ExpectedToDiffer taken from its rule.
    // The second form takes the rows over rather than copying them.
    ValueDriftReport ApplyRules(const VaultRules &rules) const &;
    ValueDriftReport ApplyRules(const VaultRules &rules) &&;

    class Builder;

private:
    std::vector<VaultReference> m_vaults;
    std::vector<ValueDriftRow> m_rows;
    std::vector<std::optional<QString>> m_errors;
};

// Builds a report's rows a run at a time, so a caller with many rows can let the event loop turn
// between runs. The maps must outlive the builder. Each entry's name is folded once and every
// entry is visited once, rather than every name looked up in every vault.
class ValueDriftReport::Builder
{
public:
    explicit Builder(const std::vector<FingerprintMap> &fingerprints);

    std::size_t Count() const { return m_order.size(); }
    bool Done() const { return m_rows.size() == m_order.size(); }
    // Builds up to `count` more rows, in the report's order.
    void BuildRows(std::size_t count);
    std::vector<ValueDriftRow> TakeRows() { return std::move(m_rows); }

private:
    std::size_t m_vaultCount;
    std::vector<QString> m_names;                   // first writing, in order of first appearance along the vaults
    std::vector<std::size_t> m_order;               // indexes into m_names, sorted by name
    std::vector<const SecretFingerprint *> m_cells; // name index * vault count + vault; null where missing
    std::vector<ValueDriftRow> m_rows;
};

} // namespace Tarnwick::Vault
