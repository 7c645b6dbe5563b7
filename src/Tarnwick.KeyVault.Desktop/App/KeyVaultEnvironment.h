#pragma once

#include "Tarnwick.Core/Azure/AzureCloud.h"
#include "Tarnwick.Core/Identity/InteractiveBrowserCredential.h"
#include "Tarnwick.Core/Identity/PersistentTokenCache.h"
#include "Tarnwick.Core/Platform/ClipboardWriter.h"
#include "Tarnwick.Core/Platform/ISecretStore.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Tarnwick::KeyVault::Desktop {

// Everything in which one run of the application may differ from another: where it keeps its
// files, which Azure it talks to and whom it trusts, and the pieces of the desktop it touches.
// The default is the product: the user's data folder, the public Azure cloud with the system's
// roots, the system browser, clipboard and keyring. The end-to-end harness hands its own.
struct KeyVaultEnvironment
{
    // None: the user's data folder.
    std::optional<QString> DataFolder;

    Core::AzureCloud Cloud;
    // Key Vault's challenge names the resource a token is for; the vault's host must lie below
    // that resource's host. Off only for vaults that cannot have such a name (loopback fakes).
    bool VerifyKeyVaultChallengeResource = true;

    // The roots that TLS trusts for every request to Azure and to the AI providers; none: the
    // system's.
    std::optional<QList<QSslCertificate>> TrustedRoots;

    // The update manifest that "Check for updates..." reads; none: TARNWICK_UPDATE_URL when it is
    // set, else the maker's address.
    std::optional<QString> UpdateAddress;

    // Opens the sign-in page; empty: the desktop's handler for web addresses.
    Core::BrowserLauncher Browser;
    // Where copied values go.
    std::function<bool(const QString &)> Clipboard = &Core::ClipboardWriter::SetText;
    // Where the browser sign-in keeps its refresh token; empty: the sign-in's own keyring item.
    std::shared_ptr<Core::ITokenCacheStorage> TokenCacheStorage;

    // Where the assistant keeps the AI provider's key; empty: the system's protected store.
    std::shared_ptr<Core::ISecretStore> AssistantKeys;

    // How often a Key Vault delete or recovery is polled until it shows.
    std::chrono::milliseconds KeyVaultPollInterval = std::chrono::seconds(2);
    // The Apps tab's health wait after a restart: the pause before the first probe and between
    // probes; none: the screen's own (15 and 5 seconds).
    std::optional<std::chrono::milliseconds> HealthFirstWait;
    std::optional<std::chrono::milliseconds> HealthProbeInterval;

    static KeyVaultEnvironment Product() { return {}; }
};

} // namespace Tarnwick::KeyVault::Desktop
