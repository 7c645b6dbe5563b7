#pragma once

// QCoro first: moc cannot read a header that includes <coroutine> before QCoro's own.
#include <QCoro/QCoroTask>

#include "JsonWriter.h"
#include "SseReader.h"
#include "Tarnwick.Assistant/AssistantRecords.h"
#include "Tarnwick.Core/Http/HttpStream.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Tarnwick::Assistant::Providers {

// What one streamed answer has brought so far; both providers' events fill the same parts.
struct StreamedAnswer
{
    struct Call
    {
        QString id;
        QString name;
        QString arguments;
    };

    explicit StreamedAnswer(QString asked) : model(std::move(asked)) {}

    QString text;
    QString model;
    std::int32_t input = 0;
    std::int32_t output = 0;
    std::optional<QString> stopReason;
    std::map<std::int32_t, Call> calls; // by the provider's index, ascending
    // The provider's closing event came (Anthropic's message_stop, OpenAI's [DONE]).
    bool closed = false;

    // The reply: calls in index order with "{}" for empty arguments, none when there were none;
    // refused when the stop reason is the provider's `refusal` word.
    AssistantReply Reply(QLatin1StringView refusal) const;
};

// What the two provider clients share: the long-lived client, the sending with the failure
// texts, the provider's error message, the JSON of request bodies and the grouping into turns.
class ProviderHttp
{
public:
    // An answer may take minutes to write; the limit covers the whole exchange.
    static constexpr std::chrono::seconds Timeout{600};

    // The process's client for provider requests, made on first use over the system's roots and
    // never let go.
    static std::shared_ptr<Core::Http::IHttpStreamTransport> SharedClient();

    // Sends and logs the request and answers as soon as a success status arrives, its body still
    // to be read by the caller. Any other status (a redirect included: the key must not follow
    // one) ends the request with a sentence for the user, after reading its body whole.
    static QCoro::Task<Core::Http::HttpStreamingResponse> SendAsync(Core::Http::IHttpStreamTransport &client,
                                                                    Core::Http::HttpRequest request,
                                                                    QString providerName, QString key,
                                                                    std::stop_token stop);

    // Takes one event into the answer and gives its piece of answer text (empty when none);
    // false ends the reading.
    using EventHandler = std::function<bool(const SseEvent &event, StreamedAnswer &answer, QString &piece)>;

    // Sends a question and reads its answer event by event, each piece of text handed to
    // `onText` (awaited) before the next event is read. A success that brings no answer fails
    // with the provider's own message when its body has one; an answer that breaks off (no
    // closing event and no stop reason, or the exchange cut) keeps its text as a reply that
    // BrokeOff, and fails when it has none.
    static QCoro::Task<AssistantReply> AskAsync(std::shared_ptr<Core::Http::IHttpStreamTransport> client,
                                                Core::Http::HttpRequest request, QString providerName, QString key,
                                                QString model, AssistantTextCallback onText, EventHandler handle,
                                                QLatin1StringView refusal, std::stop_token stop);

    // Sends a model-list request and gives the objects of the answer's "data" array (none when
    // it has no such array). A body with an "error" member fails with the provider's message; a
    // body that is not JSON or an element that is not an object fails.
    static QCoro::Task<std::vector<nlohmann::json>>
    ModelEntriesAsync(std::shared_ptr<Core::Http::IHttpStreamTransport> client, Core::Http::HttpRequest request,
                      QString providerName, QString key, std::stop_token stop);

    // The provider's own message in an error body ("error"."message", else the whole body), the
    // key masked, scrubbed, trimmed and cut after 400 characters.
    static QString ErrorMessage(const QString &body, const std::optional<QString> &key);

    // Why a success without a single event holds no answer: the provider's own message when the
    // body is a JSON error, a whole answer that was not streamed, or nothing at all.
    static QString NoAnswer(const QString &providerName, const QByteArray &body, const QString &key);

    // JSON text as the JSON value it holds, rewritten compact: "{}" for a blank text or one that
    // is not JSON.
    static void WriteJson(JsonWriter &writer, const std::optional<QString> &text);

    // A request body written by `write`, as UTF-8, with its content type set.
    static void Json(Core::Http::HttpRequest &request, const std::function<void(JsonWriter &)> &write);

    // The messages in provider turns: every User and Assistant entry alone, the Action entries of
    // one reply together, the Result entries that follow them together.
    static std::vector<std::vector<AssistantMessage>> Turns(const std::vector<AssistantMessage> &messages);

    // The data of one event as a JSON object; Core::Error when it is not one.
    static nlohmann::json EventObject(const QString &data);

    // Newest release first, undated ones last, equal dates by id (ordinal).
    static void SortModels(std::vector<AssistantModel> &models);

    static bool IsBlank(const std::optional<QString> &text) { return !text || text->trimmed().isEmpty(); }
};

} // namespace Tarnwick::Assistant::Providers
