#pragma once

// QCoro first: moc cannot read a header that includes <coroutine> before QCoro's own.
#include <QCoro/QCoroTask>

#include "Tarnwick.Assistant/IAssistantProvider.h"
#include "Tarnwick.Core/Http/HttpStream.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

namespace Tarnwick::Assistant::Providers {

// Anthropic's Messages API, answered as server-sent events. Keeps nothing between calls.
class AnthropicProvider final : public IAssistantProvider
{
public:
    static constexpr const char *ApiVersion = "2026-10-21";
    static constexpr const char *BetaFlag = "server-side-fallback-2026-07-01";
    static constexpr int MaxTokens = 16000;
    static constexpr const char *ProviderName = "Anthropic";

    // Model families that get the beta header and the fallback and effort members.
    static const QStringList CurrentFamilies;

    // None: the process's shared provider client.
    explicit AnthropicProvider(std::shared_ptr<Core::Http::IHttpStreamTransport> http = nullptr);

    QCoro::Task<AssistantReply> AskAsync(AssistantSettings settings, QString key, QString systemPrompt,
                                         std::vector<AssistantMessage> messages, std::vector<AssistantAction> actions,
                                         AssistantTextCallback onText, std::stop_token stop) override;

    QCoro::Task<std::vector<AssistantModel>> ListModelsAsync(AssistantSettings settings, QString key,
                                                             std::stop_token stop) override;

    static bool IsCurrent(const QString &model);

    // The request body, compact, members in the API's documented order.
    static QByteArray Body(const AssistantSettings &settings, const QString &systemPrompt,
                           const std::vector<AssistantMessage> &messages, const std::vector<AssistantAction> &actions);

private:
    std::shared_ptr<Core::Http::IHttpStreamTransport> m_http;
};

} // namespace Tarnwick::Assistant::Providers
