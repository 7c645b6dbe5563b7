#pragma once

// QCoro first: moc cannot read a header that includes <coroutine> before QCoro's own.
#include <QCoro/QCoroTask>

#include "Tarnwick.Vault/NameDriftReport.h"
#include "Tarnwick.Vault/Rules/RuleCheckReport.h"
#include "Tarnwick.Vault/ValueDriftReport.h"
#include "Tarnwick.Vault/VaultRecords.h"

#include <optional>
#include <stop_token>
#include <vector>

namespace Tarnwick::KeyVault::Desktop {

class KeyVaultServices;

// The comparison and the rules check that a tab and the assistant's action both run, so that the
// two always judge the vaults alike. The callers keep only their refusals and their wording.
class VaultChecks
{
public:
    // The report that was asked for, with the rules applied.
    struct Comparison
    {
        std::optional<Vault::NameDriftReport> ByName;
        std::optional<Vault::ValueDriftReport> ByValue;
    };

    // The rules file of the settings, a vault service, then the drift of `vaults` by name or by value
    // (certificate-backed secrets left out), with the rules applied: ignored names are gone and
    // names expected to differ are marked.
    static QCoro::Task<Comparison> CompareAsync(KeyVaultServices &services, std::vector<Vault::VaultInfo> vaults,
                                                bool byValue, std::stop_token stop = {});

    // The rules file of the settings, a vault service, then the check of `vaults` against it
    // (certificate-backed secrets left out).
    static QCoro::Task<Vault::RuleCheckReport>
    CheckRulesAsync(KeyVaultServices &services, std::vector<Vault::VaultInfo> vaults, std::stop_token stop = {});
};

} // namespace Tarnwick::KeyVault::Desktop
