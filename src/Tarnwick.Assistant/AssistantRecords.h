#pragma once

// QCoro first: moc cannot read a header that includes <coroutine> before QCoro's own.
#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

// The values passed between the application, the assistant service, the provider clients and
// the conversation. All are plain values, equal when every field is equal. None of them has a
// text form: a context or a message must never be printed whole into a log.

namespace Tarnwick::Assistant {

enum class AssistantRole : std::int32_t
{
    // A question; the last entry the service sends is a User entry holding the CONTEXT block.
    User = 0,
    Assistant = 1,
    // A call the model made.
    Action = 2,
    // The result text of one call.
    Result = 3,
};

enum class AssistantProvider : std::int32_t
{
    Anthropic = 0,
    OpenAI = 1,
};

struct AssistantImage
{
    QString MediaType{}; // such as "image/png"
    QString Data{};      // the bytes in standard base64 with padding

    bool operator==(const AssistantImage &) const = default;
};

// One entry of a conversation.
struct AssistantMessage
{
    AssistantRole Role = AssistantRole::User;
    // User: the question (or the CONTEXT block); Assistant: the answer; Action: the words the
    // model wrote before the call (may be empty); Result: the action's result text.
    QString Text{};
    std::optional<QString> CallId{};    // Action and Result
    std::optional<QString> Action{};    // Action only: the action's name
    std::optional<QString> Arguments{}; // Action only: the arguments as JSON text
    // Images of a User entry; only the service's final CONTEXT entry carries any.
    std::optional<std::vector<AssistantImage>> Images{};

    bool operator==(const AssistantMessage &) const = default;
};

// One action offered to the model as a tool.
struct AssistantAction
{
    QString Name{};
    QString Description{};
    QString Parameters{}; // JSON schema of the arguments (an object)
    bool Changes = false; // a call waits for the user's Run or Skip

    bool operator==(const AssistantAction &) const = default;
};

// One call in a model's reply.
struct AssistantCall
{
    QString Id{};
    QString Name{};
    QString Arguments{}; // JSON text; readers treat blank as "{}"

    bool operator==(const AssistantCall &) const = default;
};

// What the screen tells the model. Blank fields are left out of the CONTEXT block. A context
// never holds a secret value.
struct AssistantContext
{
    std::optional<QString> Tool{};
    std::optional<QString> Platform{};
    std::optional<QString> Dialect{};
    std::optional<QString> SignedInAs{};
    std::optional<QString> Server{};
    std::optional<QString> Database{};
    std::optional<QString> Target{};
    std::optional<QString> Selection{};
    std::optional<QString> Objects{};
    std::optional<QString> Differences{};
    std::optional<QString> Statistics{};
    std::optional<QString> Rules{};
    std::optional<QString> Output{};

    bool operator==(const AssistantContext &) const = default;
};

// One question to the service.
struct AssistantRequest
{
    AssistantContext Context{};
    std::vector<AssistantMessage> History{}; // oldest first
    QString Task{};                          // empty on the requests that follow action results
    std::optional<std::vector<AssistantAction>> Actions{};
    std::optional<std::vector<AssistantImage>> Images{};

    bool operator==(const AssistantRequest &) const = default;
};

// One answer of a provider.
struct AssistantReply
{
    QString Text{};
    QString Model{};
    std::int32_t InputTokens = 0;
    std::int32_t OutputTokens = 0;
    std::optional<QString> StopReason{};
    bool Refused = false;
    std::optional<std::vector<AssistantCall>> Calls{};
    // The stream ended before the provider's closing event and gave no stop reason: Text holds
    // what arrived, and no call is kept (its arguments may be cut).
    bool BrokeOff = false;

    // The words with which the two providers report an answer cut at the output limit.
    bool WasCut() const
    {
        return StopReason && (*StopReason == QLatin1String("max_tokens") || *StopReason == QLatin1String("length"));
    }

    bool NeedsActions() const { return Calls && !Calls->empty(); }

    bool operator==(const AssistantReply &) const = default;
};

// One model in a provider's list.
struct AssistantModel
{
    QString Id{};
    QString Name{};
    std::optional<QDateTime> Released{};

    bool operator==(const AssistantModel &) const = default;
};

// Receives each piece of answer text in order; the provider awaits it before it reads on.
// An empty function means nobody listens.
using AssistantTextCallback = std::function<QCoro::Task<void>(QString piece)>;

// The application's actions as handed to the conversation.
struct AssistantActions
{
    std::vector<AssistantAction> Offered{};
    // Runs one call and gives the text that goes back to the model.
    std::function<QCoro::Task<QString>(AssistantCall call, std::stop_token stop)> Run{};
};

} // namespace Tarnwick::Assistant
