#pragma once

// QCoro first: moc cannot read a header that includes <coroutine> before QCoro's own.
#include <QCoro/QCoroTask>

#include "Tarnwick.Assistant/IAssistantProvider.h"
#include "Tarnwick.Core/Http/HttpStream.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

namespace Tarnwick::Assistant::Providers {

// OpenAI's Chat Completions API, answered as server-sent events up to "[DONE]". Keeps nothing
// between calls.
class OpenAIProvider final : public IAssistantProvider
{
public:
    static constexpr int MaxTokens = 16000;
    static constexpr const char *EndMarker = "[DONE]";
    static constexpr const char *ProviderName = "OpenAI";

    // Words in a model id that mark a model not made for chat.
    static const QStringList ExcludedWords;

    // None: the process's shared provider client.
    explicit OpenAIProvider(std::shared_ptr<Core::Http::IHttpStreamTransport> http = nullptr);

    QCoro::Task<AssistantReply> AskAsync(AssistantSettings settings, QString key, QString systemPrompt,
                                         std::vector<AssistantMessage> messages, std::vector<AssistantAction> actions,
                                         AssistantTextCallback onText, std::stop_token stop) override;

    QCoro::Task<std::vector<AssistantModel>> ListModelsAsync(AssistantSettings settings, QString key,
                                                             std::stop_token stop) override;

    static bool IsChatModel(const QString &id);

    // The request body, compact, members in the API's documented order.
    static QByteArray Body(const AssistantSettings &settings, const QString &systemPrompt,
                           const std::vector<AssistantMessage> &messages, const std::vector<AssistantAction> &actions);

private:
    std::shared_ptr<Core::Http::IHttpStreamTransport> m_http;
};

} // namespace Tarnwick::Assistant::Providers
