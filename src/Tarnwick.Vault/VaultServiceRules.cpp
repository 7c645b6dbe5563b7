#include "VaultService.h"

#include "Rules/RulesValidation.h"
#include "VaultServiceReads.h"

#include "Tarnwick.Core/Async/WhenAll.h"

#include <optional>

namespace Tarnwick::Vault {

using Core::Async::AsyncGate;
using Core::Async::WhenAll;
using namespace ServiceFrame;

namespace {

// One value's outcome: a problem text, or the reason it could not be checked, or neither.
struct ValueCheck
{
    std::optional<QString> Problem;
    std::optional<QString> NotCheckedReason;
};

struct VaultCheck
{
    std::vector<RuleProblem> Problems;
    std::vector<RuleProblem> NotChecked;
    int ValuesChecked = 0;
};

QCoro::Task<ValueCheck> CheckValueAsync(ClientPtr client, SecretProperties listed, VaultRules rules, GatePtr gate,
                                        std::stop_token stop)
{
    // The listing already says so; a read would only be refused, and would hold a slot for it.
    if (listed.Enabled == false)
        co_return ValueCheck{std::nullopt, RuleCheckTexts::Disabled()};
    const auto slot = co_await gate->WaitAsync(stop);
    try {
        auto secret = co_await client->GetSecretAsync(listed.Name, QString(), stop);
        // The value is read only to be validated: only the problem text leaves this function.
        std::optional<QString> problem;
        try {
            problem = ValidateValue(rules, listed.Name, secret.Value);
        } catch (...) {
            WipeText(secret.Value);
            throw;
        }
        WipeText(secret.Value);
        co_return ValueCheck{std::move(problem), std::nullopt};
    } catch (const KeyVaultRequestException &failure) {
        // Only a refusal leaves the value unchecked; anything else (the secret gone since the
        // listing, a failing service) fails the whole check.
        if (failure.Status() != 403)
            throw;
    }
    co_return ValueCheck{std::nullopt, RuleCheckTexts::NoPermission()};
}

QCoro::Task<VaultCheck> CheckVaultAsync(FramePtr frame, VaultReference vault, VaultRules rules,
                                        bool includeCertificates, std::stop_token stop)
{
    auto client = MakeClient(frame, vault.VaultUri);
    const auto listed = co_await GetSecretPropertiesAsync(client, includeCertificates, stop);

    std::vector<QString> listedNames;
    listedNames.reserve(listed.size());
    for (const auto &secret : listed)
        listedNames.push_back(secret.Name);
    // A disabled secret is present for the required names: it exists, it is only unreadable.
    VaultCheck result{MissingRequired(rules, vault.Name, listedNames), {}, 0};

    std::vector<QString> checkedNames;
    std::vector<QCoro::Task<ValueCheck>> checks;
    auto gate = std::make_shared<AsyncGate>(VaultService::ReadsPerVault);
    for (const auto &secret : listed) {
        if (rules.IsIgnored(secret.Name) || !rules.HasValueRule(secret.Name))
            continue;
        checkedNames.push_back(secret.Name);
        checks.push_back(CheckValueAsync(client, secret, rules, gate, stop));
    }
    const auto outcomes = co_await WhenAll(std::move(checks));
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        if (outcomes[i].NotCheckedReason) {
            result.NotChecked.push_back(RuleProblem{vault.Name, checkedNames[i], *outcomes[i].NotCheckedReason});
            continue;
        }
        ++result.ValuesChecked;
        if (outcomes[i].Problem)
            result.Problems.push_back(RuleProblem{vault.Name, checkedNames[i], *outcomes[i].Problem});
    }
    co_return result;
}

} // namespace

QCoro::Task<RuleCheckReport> VaultService::CheckRulesAsync(std::vector<VaultReference> vaults, VaultRules rules,
                                                           bool includeCertificates, std::stop_token stop)
{
    const FramePtr frame = m_frame;
    std::vector<QCoro::Task<VaultCheck>> checks;
    checks.reserve(vaults.size());
    for (const auto &vault : vaults)
        checks.push_back(CheckVaultAsync(frame, vault, rules, includeCertificates, stop));
    auto perVault = co_await WhenAll(std::move(checks));

    RuleCheckReport report{std::move(vaults), {}, {}, 0};
    for (auto &vault : perVault) {
        report.Problems.insert(report.Problems.end(), vault.Problems.begin(), vault.Problems.end());
        report.NotChecked.insert(report.NotChecked.end(), vault.NotChecked.begin(), vault.NotChecked.end());
        report.ValuesChecked += vault.ValuesChecked;
    }
    co_return report;
}

} // namespace Tarnwick::Vault
