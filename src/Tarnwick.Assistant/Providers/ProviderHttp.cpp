#include "ProviderHttp.h"

#include "ProviderJson.h"
#include "Tarnwick.Assistant/AssistantException.h"
#include "Tarnwick.Core/Diagnostics/SecretScrubber.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Http/DiagnosticHttp.h"
#include "Tarnwick.Core/Http/HttpClient.h"
#include "Tarnwick.Core/Http/HttpErrors.h"
#include "Tarnwick.Core/Text/JsonMembers.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Tarnwick::Assistant::Providers {

using Core::Http::HttpRequest;
using Core::Http::HttpStreamingResponse;

std::shared_ptr<Core::Http::IHttpStreamTransport> ProviderHttp::SharedClient()
{
    return Core::Http::SharedHttpClient(Timeout);
}

QCoro::Task<HttpStreamingResponse> ProviderHttp::SendAsync(Core::Http::IHttpStreamTransport &client,
                                                           HttpRequest request, QString providerName, QString key,
                                                           std::stop_token stop)
{
    HttpStreamingResponse response = co_await Core::Http::DiagnosticHttp::OpenAsync(client, std::move(request), stop);
    if (response.IsSuccess())
        co_return response;

    const QByteArray bytes = co_await Core::Http::ReadAllAsync(*response.body, stop);
    response.body.reset();
    const QString body = QString::fromUtf8(bytes);
    const std::optional<QString> shownKey = key;
    switch (response.status) {
    case 401:
        throw AssistantException(providerName + QStringLiteral(" refused the key: ") + ErrorMessage(body, shownKey) +
                                 QStringLiteral(" Check it, and save it again."));
    case 403:
        throw AssistantException(providerName + QStringLiteral(" would not allow this with the key: ") +
                                 ErrorMessage(body, shownKey) +
                                 QStringLiteral(" Check the key's permissions, and save it again if you change them."));
    case 429:
        throw AssistantException(providerName +
                                 QStringLiteral(" is rate limiting this key. Wait a moment and ask again."));
    default:
        throw AssistantException(providerName + QStringLiteral(" said ") + QString::number(response.status) +
                                 QStringLiteral(": ") + ErrorMessage(body, shownKey));
    }
}

AssistantReply StreamedAnswer::Reply(QLatin1StringView refusal) const
{
    AssistantReply reply;
    reply.Text = text;
    reply.Model = model;
    reply.InputTokens = input;
    reply.OutputTokens = output;
    reply.StopReason = stopReason;
    reply.Refused = stopReason && *stopReason == refusal;
    if (!calls.empty()) {
        std::vector<AssistantCall> made;
        for (const auto &[index, call] : calls)
            made.push_back({call.id, call.name, call.arguments.isEmpty() ? QStringLiteral("{}") : call.arguments});
        reply.Calls = std::move(made);
    }
    return reply;
}

QCoro::Task<AssistantReply> ProviderHttp::AskAsync(std::shared_ptr<Core::Http::IHttpStreamTransport> client,
                                                   HttpRequest request, QString providerName, QString key,
                                                   QString model, AssistantTextCallback onText, EventHandler handle,
                                                   QLatin1StringView refusal, std::stop_token stop)
{
    HttpStreamingResponse response = co_await SendAsync(*client, std::move(request), providerName, key, stop);
    SseReader events(std::move(response.body));
    StreamedAnswer answer(model);
    std::optional<QString> cut;
    for (;;) {
        std::optional<SseEvent> event;
        try {
            event = co_await events.ReadAsync(stop);
        } catch (const Core::Http::HttpRequestException &failure) {
            // The provider was reached and had begun: a cut here is an answer that broke off.
            if (stop.stop_requested())
                throw Core::OperationCanceled();
            cut = Core::SecretScrubber::Scrub(failure.Message()).trimmed();
            break;
        }
        if (!event)
            break;
        QString piece;
        if (!handle(*event, answer, piece))
            break;
        if (onText && !piece.isEmpty())
            co_await onText(piece);
    }

    if (!answer.closed && !answer.stopReason) {
        if (!cut && !events.GaveEvents())
            throw AssistantException(NoAnswer(providerName, events.Head(), key));
        if (answer.text.isEmpty()) {
            throw AssistantException(QStringLiteral("The answer from ") + providerName + QStringLiteral(" broke off") +
                                     (cut && !cut->isEmpty() ? QStringLiteral(": ") + *cut : QStringLiteral(".")));
        }
        AssistantReply reply = answer.Reply(refusal);
        reply.Calls.reset();
        reply.BrokeOff = true;
        co_return reply;
    }
    if (answer.text.isEmpty() && answer.calls.empty() && !answer.stopReason)
        throw AssistantException(providerName + QStringLiteral(" sent no answer."));
    co_return answer.Reply(refusal);
}

QString ProviderHttp::NoAnswer(const QString &providerName, const QByteArray &body, const QString &key)
{
    const nlohmann::json parsed = nlohmann::json::parse(body.toStdString(), nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) {
        if (parsed.contains("error"))
            return providerName + QStringLiteral(" stopped the answer: ") + ErrorMessage(QString::fromUtf8(body), key);
        // A whole answer where an event stream was asked for: a gateway that does not stream.
        if (parsed.contains("content") || parsed.contains("choices")) {
            return providerName +
                   QStringLiteral(" answered without streaming, which the assistant cannot read. Check the endpoint.");
        }
    }
    return providerName + QStringLiteral(" sent no answer.");
}

QCoro::Task<std::vector<nlohmann::json>>
ProviderHttp::ModelEntriesAsync(std::shared_ptr<Core::Http::IHttpStreamTransport> client, HttpRequest request,
                                QString providerName, QString key, std::stop_token stop)
{
    HttpStreamingResponse response = co_await SendAsync(*client, std::move(request), providerName, key, stop);
    const QByteArray body = co_await Core::Http::ReadAllAsync(*response.body, stop);
    response.body.reset();

    const nlohmann::json document = nlohmann::json::parse(body.toStdString(), nullptr, false);
    if (document.is_discarded())
        ProviderJson::Unreadable("data");
    if (document.is_object() && document.contains("error")) {
        throw AssistantException(providerName + QStringLiteral(" did not list the models: ") +
                                 ErrorMessage(QString::fromUtf8(body), key));
    }
    std::vector<nlohmann::json> entries;
    const nlohmann::json *data = ProviderJson::Member(document, "data");
    if (data && data->is_array()) {
        for (const nlohmann::json &element : *data) {
            if (!element.is_object())
                ProviderJson::Unreadable("data");
            entries.push_back(element);
        }
    }
    co_return entries;
}

QString ProviderHttp::ErrorMessage(const QString &body, const std::optional<QString> &key)
{
    QString text = body;
    const nlohmann::json parsed = nlohmann::json::parse(body.toStdString(), nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) {
        const auto error = parsed.find("error");
        if (error != parsed.end() && error->is_object()) {
            if (std::optional<QString> message = Core::Text::MemberText(*error, "message"))
                text = *message;
        }
    }
    if (key && !key->isEmpty())
        text.replace(*key, QStringLiteral("***"), Qt::CaseSensitive);
    text = Core::SecretScrubber::Scrub(text).trimmed();
    if (text.size() > 400)
        text = text.left(400) + QStringLiteral("...");
    return text;
}

void ProviderHttp::WriteJson(JsonWriter &writer, const std::optional<QString> &text)
{
    // The parsed value is written, never the text: the reader takes a NUL for the end of its
    // input, so a text that only begins with JSON would pass as JSON and break the whole body.
    // Members keep their order.
    const nlohmann::ordered_json parsed = IsBlank(text)
                                              ? nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded)
                                              : nlohmann::ordered_json::parse(text->toStdString(), nullptr, false);
    if (parsed.is_discarded()) {
        writer.BeginObject();
        writer.EndObject();
        return;
    }
    writer.Raw(QString::fromStdString(parsed.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)));
}

void ProviderHttp::Json(HttpRequest &request, const std::function<void(JsonWriter &)> &write)
{
    JsonWriter writer;
    write(writer);
    request.body = writer.Text().toUtf8();
    request.SetHeader("Content-Type", "application/json; charset=utf-8");
}

std::vector<std::vector<AssistantMessage>> ProviderHttp::Turns(const std::vector<AssistantMessage> &messages)
{
    std::vector<std::vector<AssistantMessage>> turns;
    std::vector<AssistantMessage> current;
    for (const AssistantMessage &message : messages) {
        const bool joins =
            current.empty() || ((message.Role == AssistantRole::Action || message.Role == AssistantRole::Result) &&
                                message.Role == current.front().Role);
        if (!joins) {
            turns.push_back(std::move(current));
            current.clear();
        }
        current.push_back(message);
    }
    if (!current.empty())
        turns.push_back(std::move(current));
    return turns;
}

void ProviderHttp::SortModels(std::vector<AssistantModel> &models)
{
    std::stable_sort(models.begin(), models.end(), [](const AssistantModel &a, const AssistantModel &b) {
        if (a.Released.has_value() != b.Released.has_value())
            return a.Released.has_value();
        if (a.Released && *a.Released != *b.Released)
            return *a.Released > *b.Released;
        return a.Id < b.Id;
    });
}

nlohmann::json ProviderHttp::EventObject(const QString &data)
{
    nlohmann::json parsed = nlohmann::json::parse(data.toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        throw Core::Error(QStringLiteral("The provider's answer could not be read: an event is not a JSON object."));
    return parsed;
}

} // namespace Tarnwick::Assistant::Providers
