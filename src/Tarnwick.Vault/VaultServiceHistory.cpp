#include "VaultService.h"

#include "Audit/VaultAuditService.h"
#include "VaultServiceReads.h"

#include "Tarnwick.Core/Async/WhenAll.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace Tarnwick::Vault {

using Core::Async::AsyncGate;
using Core::Async::WhenAll;
using namespace ServiceFrame;

namespace {

VaultAuditService MakeAuditService(const FramePtr &frame)
{
    if (!frame->audit.rest)
        throw std::logic_error("The vault service was made without an Azure REST client for the audit logs.");
    return VaultAuditService(frame->audit.rest, frame->audit.resourceManager, frame->audit.logAnalytics);
}

// A secret that does not exist has no versions: its history is empty rather than a failure.
QCoro::Task<std::vector<SecretProperties>> GetVersionsAsync(ClientPtr client, QString name, std::stop_token stop)
{
    try {
        co_return co_await client->GetPropertiesOfSecretVersionsAsync(std::move(name), stop);
    } catch (const KeyVaultRequestException &failure) {
        if (failure.Status() != 404)
            throw;
    }
    co_return std::vector<SecretProperties>{};
}

// Newest first; versions without a creation time last. Stable, so equal times keep the listing's order.
void SortNewestFirst(std::vector<SecretProperties> &versions)
{
    std::stable_sort(versions.begin(), versions.end(), [](const SecretProperties &a, const SecretProperties &b) {
        if (!a.CreatedOn || !b.CreatedOn)
            return a.CreatedOn.has_value() && !b.CreatedOn.has_value();
        return *a.CreatedOn > *b.CreatedOn;
    });
}

// Key Vault's times are whole seconds, so versions written within one second tie, and the
// listing's order need not put the current one first: only the vault knows which one is. Its
// current version is read (the value is wiped unused) only when the newest time is shared.
QCoro::Task<std::vector<SecretProperties>>
CurrentFirstAsync(ClientPtr client, QString name, std::vector<SecretProperties> versions, std::stop_token stop)
{
    if (versions.size() < 2 || !versions[0].CreatedOn || versions[1].CreatedOn != versions[0].CreatedOn)
        co_return versions;
    QString current;
    try {
        KeyVaultSecret secret = co_await client->GetSecretAsync(name, QString(), stop);
        WipeText(secret.Value);
        current = secret.Properties.Version;
    } catch (const KeyVaultRequestException &failure) {
        // Not ours to read, disabled, or gone since the listing: the listing's order stands.
        if (failure.Status() != 403 && failure.Status() != 404)
            throw;
    }
    const auto newest = versions[0].CreatedOn;
    const auto tiedEnd = std::find_if(versions.begin(), versions.end(),
                                      [&](const SecretProperties &v) { return v.CreatedOn != newest; });
    const auto found = std::find_if(versions.begin(), tiedEnd, [&](const SecretProperties &v) {
        return !current.isEmpty() && v.Version == current;
    });
    if (found != tiedEnd)
        std::rotate(versions.begin(), found, found + 1);
    co_return versions;
}

QCoro::Task<SecretFingerprint> ReadVersionFingerprintAsync(ClientPtr client, QString name, SecretProperties version,
                                                           KeyPtr key, GatePtr gate, std::stop_token stop)
{
    // The listing already says the version is disabled; reading it would only be refused.
    if (version.Enabled == false)
        co_return SecretFingerprint{ValueState::Disabled, std::nullopt};
    const auto slot = co_await gate->WaitAsync(stop);
    try {
        const QString listedName = version.Name.isEmpty() ? name : version.Name;
        auto secret = co_await client->GetSecretAsync(listedName, version.Version, stop);
        co_return Fingerprinted(*key, secret.Value);
    } catch (const KeyVaultRequestException &failure) {
        // A version that went away since the listing fails the history rather than show a gap.
        if (failure.Status() != 403)
            throw;
    }
    co_return SecretFingerprint{ValueState::Unreadable, std::nullopt};
}

QCoro::Task<std::vector<ValueCell>> ReadVersionCellsAsync(ClientPtr client, QString name,
                                                          std::vector<SecretProperties> versions, std::stop_token stop)
{
    const KeyWipe key{std::make_shared<ComparisonKey>()};
    auto gate = std::make_shared<AsyncGate>(VaultService::ReadsPerVault);
    std::vector<QCoro::Task<SecretFingerprint>> reads;
    reads.reserve(versions.size());
    for (const auto &version : versions)
        reads.push_back(ReadVersionFingerprintAsync(client, name, version, key.key, gate, stop));
    const auto fingerprints = co_await WhenAll(std::move(reads));

    // The comparison's group rule over the versions, newest first, as if each version were a
    // vault of its own: the newest readable value is group 0, a value seen again keeps its number.
    std::vector<FingerprintMap> perVersion(fingerprints.size());
    for (std::size_t i = 0; i < fingerprints.size(); ++i)
        perVersion[i].Set(name, fingerprints[i]);
    co_return ValueDriftReport::BuildRow(name, perVersion).Cells;
}

} // namespace

std::optional<QString> VaultService::FindWho(const std::optional<AuditLookup> &lookup,
                                             const std::optional<QDateTime> &createdOn)
{
    if (!lookup || !createdOn)
        return std::nullopt;
    const SecretChange *nearest = nullptr;
    qint64 nearestDistance = 0;
    for (const auto &change : lookup->Changes) {
        const qint64 distance = std::llabs(change.At.msecsTo(*createdOn));
        if (distance > WhoWindowMs)
            continue;
        // Strictly nearer only: between equal distances the one listed first stays.
        if (!nearest || distance < nearestDistance) {
            nearest = &change;
            nearestDistance = distance;
        }
    }
    if (!nearest)
        return std::nullopt;
    return nearest->Who;
}

QCoro::Task<SecretHistory> VaultService::GetSecretHistoryAsync(VaultReference vault, QString name, bool letters,
                                                               bool authors, std::optional<QString> tenantId,
                                                               std::stop_token stop)
{
    const FramePtr frame = m_frame;
    auto client = MakeClient(frame, vault.VaultUri);
    auto versions = co_await GetVersionsAsync(client, name, stop);
    SortNewestFirst(versions);
    versions = co_await CurrentFirstAsync(client, name, std::move(versions), stop);

    std::vector<ValueCell> cells;
    if (letters && !versions.empty())
        cells = co_await ReadVersionCellsAsync(client, name, versions, stop);

    std::optional<AuditLookup> lookup;
    if (authors && !versions.empty())
        lookup = co_await LookupAuditAsync(frame, vault, name, tenantId, stop);

    SecretHistory history{std::move(vault), std::move(name), {}, std::nullopt};
    history.Versions.reserve(versions.size());
    for (std::size_t i = 0; i < versions.size(); ++i) {
        const auto &version = versions[i];
        std::optional<ValueCell> cell;
        if (!cells.empty())
            cell = cells[i];
        history.Versions.push_back(SecretVersionEntry{version.Version, version.CreatedOn, version.Enabled != false,
                                                      version.ContentType, i == 0, cell,
                                                      FindWho(lookup, version.CreatedOn)});
    }
    if (lookup)
        history.AuditNote = lookup->Note;
    co_return history;
}

QCoro::Task<VaultChanges> VaultService::GetVaultChangesAsync(VaultReference vault, int days,
                                                             std::optional<QString> tenantId, std::stop_token stop)
{
    const FramePtr frame = m_frame;
    // Before the vault list: a wrong number costs no request.
    VaultAuditService::CheckDays(days);
    auto audit = MakeAuditService(frame);
    auto vaults = co_await ListVaultsAsync(frame, tenantId, stop);
    co_return co_await audit.GetVaultChangesAsync(std::move(vault), std::move(vaults), days, std::move(tenantId), stop);
}

QCoro::Task<AuditLookup> VaultService::LookupAuditAsync(FramePtr frame, VaultReference vault, QString name,
                                                        std::optional<QString> tenantId, std::stop_token stop)
{
    auto audit = MakeAuditService(frame);
    auto vaults = co_await ListVaultsAsync(frame, tenantId, stop);
    co_return co_await audit.LookupSecretChangesAsync(std::move(vault), std::move(vaults), std::move(name),
                                                      std::move(tenantId), stop);
}

} // namespace Tarnwick::Vault
