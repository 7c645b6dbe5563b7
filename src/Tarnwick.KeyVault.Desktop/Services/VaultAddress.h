#pragma once

#include <QString>
#include <QUrl>

namespace Tarnwick::KeyVault::Desktop {

// Vault addresses compared as addresses, not as text: Resource Graph gives
// "https://kv.vault.azure.net/" where a user or an older list may hold "https://KV.vault.azure.net"
// or an explicit ":443". Scheme and host ignore case, a default port equals no port, an empty
// path equals "/", and user info and fragment take no part; the path and query keep their case.
class VaultAddress
{
public:
    // The text two equal addresses share.
    static QString Key(const QUrl &address);
    static bool Same(const QUrl &a, const QUrl &b) { return Key(a) == Key(b); }
};

} // namespace Tarnwick::KeyVault::Desktop
