#pragma once

#include "VaultRecords.h"
#include "VaultRules.h"

#include <QString>

#include <vector>

namespace Tarnwick::Vault {

struct NameDriftRow
{
    QString SecretName{};        // as first met in vault order
    std::vector<bool> Present{}; // one per vault, in the report's vault order

    bool HasDrift() const;

    bool operator==(const NameDriftRow &) const = default;
};

class NameDriftReport
{
public:
    NameDriftReport(std::vector<VaultReference> vaults, std::vector<NameDriftRow> rows);

    const std::vector<VaultReference> &Vaults() const { return m_vaults; }
    const std::vector<NameDriftRow> &Rows() const { return m_rows; }
    // Rows absent from at least one vault.
    int DriftCount() const;

    // Fails with std::invalid_argument unless there is one list of names per vault.
    static NameDriftReport Build(std::vector<VaultReference> vaults, const std::vector<std::vector<QString>> &names);

    NameDriftReport ApplyRules(const VaultRules &rules) const;

private:
    std::vector<VaultReference> m_vaults;
    std::vector<NameDriftRow> m_rows;
};

} // namespace Tarnwick::Vault
