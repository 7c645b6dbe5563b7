#pragma once

// The pieces every VaultService operation shares, for the service's own source files only.

#include "KeyVault/ISecretClient.h"
#include "SecretFingerprint.h"
#include "VaultService.h"

#include "Tarnwick.Core/Async/AsyncGate.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace Tarnwick::Vault::detail {

using FramePtr = std::shared_ptr<const VaultService::Frame>;
using ClientPtr = std::shared_ptr<ISecretClient>;
using GatePtr = std::shared_ptr<Core::Async::AsyncGate>;
using KeyPtr = std::shared_ptr<ComparisonKey>;

ClientPtr MakeClient(const FramePtr &frame, const QUrl &vaultUri);

// Ends the comparison key's life at the end of the call that made it, whatever else still
// holds the pointer.
struct KeyWipe
{
    KeyPtr key;
    ~KeyWipe() { key->Wipe(); }
};

// The one listing step every operation shares: all pages, in the listing's order, without the
// certificate-backed secrets unless they are asked for.
QCoro::Task<std::vector<SecretProperties>> GetSecretPropertiesAsync(ClientPtr client, bool includeCertificates,
                                                                    std::stop_token stop);

// The tenant's vaults (VaultService::GetVaultsAsync), for operations that need them after they
// have suspended.
QCoro::Task<std::vector<VaultInfo>> ListVaultsAsync(FramePtr frame, std::optional<QString> tenantId,
                                                    std::stop_token stop);

// The value's fingerprint under the key; the value is wiped on every path out.
SecretFingerprint Fingerprinted(const ComparisonKey &key, QString &value);

} // namespace Tarnwick::Vault::detail
