#pragma once

#include "AssistantRecords.h"
#include "AssistantSecrets.h"
#include "AssistantSettings.h"
#include "AssistantSettingsStore.h"
#include "IAssistantProvider.h"

#include "Tarnwick.Core/Http/HttpStream.h"

#include <QString>

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace Tarnwick::Assistant {

// The assistant library's one entry point. Each call reads the settings file and the key
// afresh, so what the settings dialog saves applies to the next question. Holds no state of
// its own; any number of calls may be outstanding.
class AssistantService
{
public:
    static constexpr int HistoryWindow = 20;

    // `provider` answers every request when given; otherwise each call makes a client of the
    // saved provider over `http` (none: the process's shared client over the system's roots).
    AssistantService(std::shared_ptr<IAssistantProvider> provider, AssistantSettingsStore store,
                     AssistantSecrets secrets, std::shared_ptr<Core::Http::IHttpStreamTransport> http = nullptr);

    const std::shared_ptr<IAssistantProvider> &Provider() const { return m_provider; }
    const AssistantSettingsStore &Store() const { return m_store; }
    const AssistantSecrets &Secrets() const { return m_secrets; }

    // Each piece of the answer goes to `onText` as it arrives. The user's stop ends it with
    // Core::OperationCanceled; every other failure is an AssistantException with a sentence.
    QCoro::Task<AssistantReply> AskAsync(AssistantRequest request, AssistantTextCallback onText,
                                         std::stop_token stop) const;

    // The provider's models, with the endpoint and key as the settings dialog holds them
    // (a blank key means the saved one).
    QCoro::Task<std::vector<AssistantModel>> ModelsAsync(AssistantProvider provider, std::optional<QString> endpoint,
                                                         std::optional<QString> key, std::stop_token stop) const;

    // One short question over the saved settings and key.
    QCoro::Task<AssistantReply> TestAsync(std::stop_token stop) const;

    // The saved settings, validated.
    AssistantSettings Ready() const;

    // What the provider receives: the last entries of the history, scrubbed and pruned, then
    // the CONTEXT entry with the request's images.
    static std::vector<AssistantMessage> Messages(const AssistantRequest &request);

    static std::shared_ptr<IAssistantProvider> ProviderFor(AssistantProvider provider,
                                                           std::shared_ptr<Core::Http::IHttpStreamTransport> http);

    static const QString &SystemPrompt();
    static const QString &ContinueText();

private:
    std::shared_ptr<IAssistantProvider> ProviderOf(AssistantProvider provider) const;

    std::shared_ptr<IAssistantProvider> m_provider;
    AssistantSettingsStore m_store;
    AssistantSecrets m_secrets;
    std::shared_ptr<Core::Http::IHttpStreamTransport> m_http;
};

} // namespace Tarnwick::Assistant
