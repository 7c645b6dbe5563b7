#include "VaultChecks.h"

#include "KeyVaultServices.h"

#include "Tarnwick.Vault/IVaultService.h"

namespace Tarnwick::KeyVault::Desktop {

namespace {

std::vector<Vault::VaultReference> References(const std::vector<Vault::VaultInfo> &vaults)
{
    std::vector<Vault::VaultReference> references;
    references.reserve(vaults.size());
    for (const Vault::VaultInfo &vault : vaults)
        references.push_back(KeyVaultServices::ToReference(vault));
    return references;
}

} // namespace

QCoro::Task<VaultChecks::Comparison> VaultChecks::CompareAsync(KeyVaultServices &services,
                                                               std::vector<Vault::VaultInfo> vaults, bool byValue,
                                                               std::stop_token stop)
{
    const Vault::VaultRules rules = co_await services.LoadRulesAsync(stop);
    const std::shared_ptr<Vault::IVaultService> service = co_await services.GetVaultServiceAsync(stop);
    const std::vector<Vault::VaultReference> references = References(vaults);
    Comparison comparison;
    if (byValue) {
        Vault::ValueDriftReport found = co_await service->GetValueDriftAsync(references, false, stop);
        comparison.ByValue = std::move(found).ApplyRules(rules);
    } else {
        const Vault::NameDriftReport found = co_await service->GetNameDriftAsync(references, false, stop);
        comparison.ByName = found.ApplyRules(rules);
    }
    co_return comparison;
}

QCoro::Task<Vault::RuleCheckReport>
VaultChecks::CheckRulesAsync(KeyVaultServices &services, std::vector<Vault::VaultInfo> vaults, std::stop_token stop)
{
    const Vault::VaultRules rules = co_await services.LoadRulesAsync(stop);
    const std::shared_ptr<Vault::IVaultService> service = co_await services.GetVaultServiceAsync(stop);
    const std::vector<Vault::VaultReference> references = References(vaults);
    Vault::RuleCheckReport report = co_await service->CheckRulesAsync(references, rules, false, stop);
    co_return report;
}

} // namespace Tarnwick::KeyVault::Desktop
