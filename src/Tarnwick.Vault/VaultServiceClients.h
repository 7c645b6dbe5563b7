#pragma once

// Internal to the vault service: what all its operations, spread over several files, share: the
// frame they copy and the secrets client they make from it for each vault.

#include "VaultService.h"

#include <memory>
#include <stdexcept>

namespace Tarnwick::Vault::ServiceFrame {

using FramePtr = std::shared_ptr<const VaultService::Frame>;
using ClientPtr = std::shared_ptr<ISecretClient>;

inline ClientPtr MakeClient(const FramePtr &frame, const QUrl &vaultUri)
{
    auto client = frame->secretClients(vaultUri);
    if (!client)
        throw std::logic_error("The secrets client factory made no client.");
    return ClientPtr(std::move(client));
}

} // namespace Tarnwick::Vault::ServiceFrame
