#pragma once

#include "AssistantRecords.h"
#include "AssistantSettings.h"

#include <QString>

#include <stop_token>
#include <vector>

namespace Tarnwick::Assistant {

// A provider's client. Stateless: the service makes one per call (or is given one to use for
// every call). Its own failures are AssistantException with texts for the user; a failure to
// reach the address is Core::Http::HttpRequestException, the client's time-out
// Core::Http::HttpTimeoutException and the caller's stop Core::OperationCanceled.
class IAssistantProvider
{
public:
    virtual ~IAssistantProvider() = default;

    // Asks the model. `onText`, when given, receives each piece of answer text in order and is
    // awaited before the provider reads on; the reply's Text holds the whole answer.
    virtual QCoro::Task<AssistantReply> AskAsync(AssistantSettings settings, QString key, QString systemPrompt,
                                                 std::vector<AssistantMessage> messages,
                                                 std::vector<AssistantAction> actions, AssistantTextCallback onText,
                                                 std::stop_token stop) = 0;

    virtual QCoro::Task<std::vector<AssistantModel>> ListModelsAsync(AssistantSettings settings, QString key,
                                                                     std::stop_token stop) = 0;
};

} // namespace Tarnwick::Assistant
