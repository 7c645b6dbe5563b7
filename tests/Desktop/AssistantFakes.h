#pragma once

#include "Tarnwick.Assistant/AssistantException.h"
#include "Tarnwick.Assistant/AssistantService.h"
#include "Tarnwick.Core/Async/CompletionEvent.h"
#include "Tarnwick.Core/Platform/ISecretStore.h"
#include "support/MemorySecretStore.h"

#include <QStringList>

#include <deque>
#include <map>

namespace Tarnwick::Testing {

using namespace Tarnwick::Assistant;

using MemoryStore = MemorySecretStore;

// Answers each request with the next scripted reply, streaming its text in pieces, and keeps
// the messages of every request.
class ScriptedProvider final : public IAssistantProvider
{
public:
    struct Step
    {
        QStringList pieces;
        std::vector<AssistantCall> calls;
        bool hang = false; // waits until stopped, after the pieces
        bool refused = false;
        std::optional<QString> stopReason;
    };

    QCoro::Task<AssistantReply> AskAsync(AssistantSettings, QString, QString, std::vector<AssistantMessage> messages,
                                         std::vector<AssistantAction> actions, AssistantTextCallback onText,
                                         std::stop_token stop) override
    {
        requests.push_back(messages);
        offered = actions;
        if (steps.empty())
            throw AssistantException(QStringLiteral("No more steps."));
        const Step step = steps.front();
        steps.pop_front();
        for (const QString &piece : step.pieces) {
            if (onText)
                co_await onText(piece);
        }
        if (step.hang) {
            Tarnwick::Core::Async::CompletionEvent never;
            co_await never.WaitAsync(stop);
        }
        AssistantReply reply;
        reply.Text = step.pieces.join(QString());
        reply.Model = QStringLiteral("model-x");
        reply.Refused = step.refused;
        reply.StopReason = step.stopReason;
        if (!step.calls.empty())
            reply.Calls = step.calls;
        co_return reply;
    }

    QCoro::Task<std::vector<AssistantModel>> ListModelsAsync(AssistantSettings, QString, std::stop_token) override
    {
        ++lists;
        std::vector<AssistantModel> listed = models;
        co_return listed;
    }

    std::vector<AssistantModel> models;
    int lists = 0;

    std::deque<Step> steps;
    std::vector<std::vector<AssistantMessage>> requests;
    std::vector<AssistantAction> offered;
};

} // namespace Tarnwick::Testing
