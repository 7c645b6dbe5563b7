#pragma once

// Internal to the vault service: what the reads, the rules check and the history share besides
// the frame and its clients.

#include "VaultServiceClients.h"

#include "Tarnwick.Core/Async/AsyncGate.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace Tarnwick::Vault::ServiceFrame {

using GatePtr = std::shared_ptr<Core::Async::AsyncGate>;
using KeyPtr = std::shared_ptr<ComparisonKey>;

// Ends the comparison key's life at the end of the call that made it, whatever else still
// holds the pointer.
struct KeyWipe
{
    KeyPtr key;
    ~KeyWipe() { key->Wipe(); }
};

// The one listing step every operation shares: all pages, in the listing's order, without the
// certificate-backed secrets unless they are asked for.
inline QCoro::Task<std::vector<SecretProperties>> GetSecretPropertiesAsync(ClientPtr client, bool includeCertificates,
                                                                           std::stop_token stop)
{
    auto secrets = co_await client->GetPropertiesOfSecretsAsync(stop);
    if (!includeCertificates)
        std::erase_if(secrets, [](const SecretProperties &p) { return VaultService::IsCertificateSecret(p); });
    co_return secrets;
}

// The value's fingerprint under the key; our copy of the value is wiped on every path out.
inline SecretFingerprint Fingerprinted(const ComparisonKey &key, QString &value)
{
    SecretFingerprint fingerprint{ValueState::Present, std::nullopt};
    try {
        fingerprint.Fingerprint = key.Fingerprint(value);
    } catch (...) {
        WipeText(value);
        throw;
    }
    WipeText(value);
    return fingerprint;
}

// The tenant's vaults (VaultService::GetVaultsAsync), for operations that need them after they
// have suspended, when the service object may be gone.
QCoro::Task<std::vector<VaultInfo>> ListVaultsAsync(FramePtr frame, std::optional<QString> tenantId,
                                                    std::stop_token stop);

} // namespace Tarnwick::Vault::ServiceFrame
