#pragma once

// QCoro first: moc cannot read a header that includes <coroutine> before QCoro's own.
#include <QCoro/QCoroTask>

#include "Tarnwick.Assistant/AssistantRecords.h"
#include "Tarnwick.Vault/VaultRecords.h"

#include <QString>

#include <optional>
#include <stop_token>
#include <vector>

namespace Tarnwick::KeyVault::Desktop {

class KeyVaultServices;
class MainViewModel;

// What the application lets the assistant do: five read-only actions over the vaults on show,
// none of which ever reads or returns a secret value (values show only as the letters of a
// comparison or a history), and the rules text of its context.
class KeyVaultActions
{
public:
    static constexpr int RulesTextLimit = 4000;
    // However many vaults the model names or the tenant holds.
    static constexpr int MaxVaults = 8;

    // The five actions, built once and shared.
    static const std::vector<Assistant::AssistantAction> &Offered();

    static Assistant::AssistantActions Create(MainViewModel &main, KeyVaultServices &services);

    // "From <file name>:" and a line break, then the rules file's trimmed text (cut after 4000
    // characters, with a line break and "(cut here)"); none when no rules file is set or it
    // cannot be read.
    static std::optional<QString> RulesText(const KeyVaultServices &services);

    // The text that goes back to the model. Arguments that are not JSON fail; a failure of the
    // services becomes "The action failed: ..."; a stop passes on.
    static QCoro::Task<QString> RunAsync(MainViewModel &main, KeyVaultServices &services, Assistant::AssistantCall call,
                                         std::stop_token stop);

    // Small texts of the results.
    static QString Day(const std::optional<QDateTime> &moment);
    static QString Short(const QString &version);
    static QString Attention(Vault::SecretAttention attention);
};

} // namespace Tarnwick::KeyVault::Desktop
