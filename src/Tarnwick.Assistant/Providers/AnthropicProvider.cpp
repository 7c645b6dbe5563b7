#include "AnthropicProvider.h"

#include "ProviderHttp.h"
#include "ProviderJson.h"
#include "SseReader.h"
#include "Tarnwick.Assistant/AssistantException.h"

#include <QUrl>

#include <algorithm>
#include <map>

namespace Tarnwick::Assistant::Providers {

using Core::Http::HttpRequest;
using Core::Http::HttpStreamingResponse;
using nlohmann::json;
namespace J = ProviderJson;

const QStringList AnthropicProvider::CurrentFamilies = {
    QStringLiteral("claude-opus-5"),  QStringLiteral("claude-sonnet-5"), QStringLiteral("claude-haiku-5"),
    QStringLiteral("claude-fable-5"), QStringLiteral("claude-mythos-5"),
};

namespace {

const QString Name = QString::fromLatin1(AnthropicProvider::ProviderName);

void WriteContent(JsonWriter &w, const AssistantMessage &entry)
{
    if (!entry.Images || entry.Images->empty()) {
        w.String(entry.Text);
        return;
    }
    w.BeginArray();
    for (const AssistantImage &image : *entry.Images) {
        w.BeginObject();
        w.Member(QLatin1StringView("type"), QStringLiteral("image"));
        w.Name(QLatin1StringView("source"));
        w.BeginObject();
        w.Member(QLatin1StringView("type"), QStringLiteral("base64"));
        w.Member(QLatin1StringView("media_type"), image.MediaType);
        w.Member(QLatin1StringView("data"), image.Data);
        w.EndObject();
        w.EndObject();
    }
    w.BeginObject();
    w.Member(QLatin1StringView("type"), QStringLiteral("text"));
    w.Member(QLatin1StringView("text"), entry.Text);
    w.EndObject();
    w.EndArray();
}

void WriteTurn(JsonWriter &w, const std::vector<AssistantMessage> &turn)
{
    const AssistantRole role = turn.front().Role;
    w.BeginObject();
    w.Member(QLatin1StringView("role"), role == AssistantRole::User || role == AssistantRole::Result
                                            ? QStringLiteral("user")
                                            : QStringLiteral("assistant"));
    w.Name(QLatin1StringView("content"));
    if (role == AssistantRole::User || role == AssistantRole::Assistant) {
        WriteContent(w, turn.front());
        w.EndObject();
        return;
    }
    w.BeginArray();
    for (const AssistantMessage &entry : turn) {
        if (entry.Role == AssistantRole::Action) {
            if (!entry.Text.trimmed().isEmpty()) {
                w.BeginObject();
                w.Member(QLatin1StringView("type"), QStringLiteral("text"));
                w.Member(QLatin1StringView("text"), entry.Text);
                w.EndObject();
            }
            w.BeginObject();
            w.Member(QLatin1StringView("type"), QStringLiteral("tool_use"));
            w.Member(QLatin1StringView("id"), entry.CallId.value_or(QString()));
            w.Member(QLatin1StringView("name"), entry.Action.value_or(QString()));
            w.Name(QLatin1StringView("input"));
            ProviderHttp::WriteJson(w, entry.Arguments);
            w.EndObject();
        } else {
            w.BeginObject();
            w.Member(QLatin1StringView("type"), QStringLiteral("tool_result"));
            w.Member(QLatin1StringView("tool_use_id"), entry.CallId.value_or(QString()));
            w.Member(QLatin1StringView("content"), entry.Text);
            w.EndObject();
        }
    }
    w.EndArray();
    w.EndObject();
}

// What one answer has brought so far.
class Answer
{
public:
    explicit Answer(QString model) : m_model(std::move(model)) {}

    // Takes one event in; gives the answer text it carries (empty when none).
    QString Handle(const SseEvent &event, const QString &key)
    {
        const json document = ProviderHttp::EventObject(event.Data);
        std::optional<QString> type = event.Name;
        if (const json *member = J::Member(document, "type")) {
            type = J::Text(member, "type");
            if (!type)
                return {};
        }
        if (!type)
            return {};

        const json *block = J::Member(document, "content_block");
        const json *delta = J::Member(document, "delta");
        if (*type == QLatin1String("content_block_start") && block && J::Is(J::Member(*block, "type"), "tool_use")) {
            const std::int32_t index = J::Int32(J::Member(document, "index"), "index");
            Tool &tool = m_tools[index];
            tool.id = J::RequiredText(J::Member(*block, "id"), "id");
            tool.name = J::RequiredText(J::Member(*block, "name"), "name");
            tool.arguments.clear();
            return {};
        }
        if (*type == QLatin1String("content_block_delta") && delta
            && J::Is(J::Member(*delta, "type"), "input_json_delta")) {
            const std::int32_t index = J::Int32(J::Member(document, "index"), "index");
            if (const auto open = m_tools.find(index); open != m_tools.end()) {
                open->second.arguments += J::Text(J::Member(*delta, "partial_json"), "partial_json").value_or(QString());
                return {};
            }
            // No open tool block: the rules below do not match this event either.
            return {};
        }
        if (*type == QLatin1String("message_start")) {
            if (const json *message = J::Member(document, "message")) {
                if (std::optional<QString> model = J::Text(J::Member(*message, "model"), "model"))
                    m_model = *model;
                if (const json *usage = J::Member(*message, "usage")) {
                    if (const json *input = J::Member(*usage, "input_tokens"))
                        m_input = J::Int32(input, "input_tokens");
                }
                return {};
            }
        }
        if (*type == QLatin1String("content_block_delta") && delta && J::Is(J::Member(*delta, "type"), "text_delta")) {
            const QString piece = J::RequiredText(J::Member(*delta, "text"), "text");
            m_text += piece;
            return piece;
        }
        if (*type == QLatin1String("message_delta")) {
            if (delta) {
                const json *reason = J::Member(*delta, "stop_reason");
                if (reason && reason->is_string())
                    m_stopReason = QString::fromStdString(reason->get_ref<const std::string &>());
            }
            if (const json *usage = J::Member(document, "usage")) {
                if (const json *output = J::Member(*usage, "output_tokens"))
                    m_output = J::Int32(output, "output_tokens");
            }
            return {};
        }
        if (*type == QLatin1String("error"))
            throw AssistantException(Name + QStringLiteral(" stopped the answer: ") + ProviderHttp::ErrorMessage(event.Data, key));
        return {};
    }

    AssistantReply Reply() const
    {
        AssistantReply reply;
        reply.Text = m_text;
        reply.Model = m_model;
        reply.InputTokens = m_input;
        reply.OutputTokens = m_output;
        reply.StopReason = m_stopReason;
        reply.Refused = m_stopReason && *m_stopReason == QLatin1String("refusal");
        if (!m_tools.empty()) {
            std::vector<AssistantCall> calls;
            for (const auto &[index, tool] : m_tools)
                calls.push_back({tool.id, tool.name, tool.arguments.isEmpty() ? QStringLiteral("{}") : tool.arguments});
            reply.Calls = std::move(calls);
        }
        return reply;
    }

private:
    struct Tool
    {
        QString id;
        QString name;
        QString arguments;
    };

    QString m_text;
    QString m_model;
    std::int32_t m_input = 0;
    std::int32_t m_output = 0;
    std::optional<QString> m_stopReason;
    std::map<std::int32_t, Tool> m_tools; // by block index, ascending
};

std::optional<QDateTime> ParseDate(const json *value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value->get_ref<const std::string &>()).trimmed();
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(text, Qt::RFC2822Date);
    if (!when.isValid())
        return std::nullopt;
    if (when.timeSpec() == Qt::LocalTime)
        when.setTimeSpec(Qt::UTC);
    return when;
}

} // namespace

AnthropicProvider::AnthropicProvider(std::shared_ptr<Core::Http::IHttpStreamTransport> http)
    : m_http(http ? std::move(http) : ProviderHttp::SharedClient())
{
}

bool AnthropicProvider::IsCurrent(const QString &model)
{
    const QString id = model.trimmed();
    return std::any_of(CurrentFamilies.begin(), CurrentFamilies.end(),
                       [&](const QString &family) { return id.startsWith(family, Qt::CaseInsensitive); });
}

QByteArray AnthropicProvider::Body(const AssistantSettings &settings, const QString &systemPrompt,
                                   const std::vector<AssistantMessage> &messages,
                                   const std::vector<AssistantAction> &actions)
{
    HttpRequest request;
    ProviderHttp::Json(request, [&](JsonWriter &w) {
        w.BeginObject();
        w.Member(QLatin1StringView("model"), settings.Model);
        w.Name(QLatin1StringView("max_tokens"));
        w.Number(MaxTokens);
        w.Name(QLatin1StringView("stream"));
        w.Bool(true);
        w.Member(QLatin1StringView("system"), systemPrompt);
        if (IsCurrent(settings.Model)) {
            w.Member(QLatin1StringView("fallbacks"), QStringLiteral("default"));
            w.Name(QLatin1StringView("output_config"));
            w.BeginObject();
            w.Member(QLatin1StringView("effort"), QStringLiteral("medium"));
            w.EndObject();
        }
        if (!actions.empty()) {
            w.Name(QLatin1StringView("tools"));
            w.BeginArray();
            for (const AssistantAction &action : actions) {
                w.BeginObject();
                w.Member(QLatin1StringView("name"), action.Name);
                w.Member(QLatin1StringView("description"), action.Description);
                w.Name(QLatin1StringView("input_schema"));
                ProviderHttp::WriteJson(w, action.Parameters);
                w.EndObject();
            }
            w.EndArray();
        }
        w.Name(QLatin1StringView("messages"));
        w.BeginArray();
        for (const auto &turn : ProviderHttp::Turns(messages))
            WriteTurn(w, turn);
        w.EndArray();
        w.EndObject();
    });
    return request.body;
}

QCoro::Task<AssistantReply> AnthropicProvider::AskAsync(AssistantSettings settings, QString key, QString systemPrompt,
                                                        std::vector<AssistantMessage> messages,
                                                        std::vector<AssistantAction> actions,
                                                        AssistantTextCallback onText, std::stop_token stop)
{
    const std::shared_ptr<Core::Http::IHttpStreamTransport> http = m_http;
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(settings.EndpointOrDefault() + QStringLiteral("/v1/messages"));
    request.headers.append(std::pair<QByteArray, QByteArray>("x-api-key", key.toUtf8()));
    request.headers.append(std::pair<QByteArray, QByteArray>("anthropic-version", ApiVersion));
    request.headers.append(std::pair<QByteArray, QByteArray>("accept", "text/event-stream"));
    if (IsCurrent(settings.Model))
        request.headers.append(std::pair<QByteArray, QByteArray>("anthropic-beta", BetaFlag));
    request.body = Body(settings, systemPrompt, messages, actions);
    request.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json; charset=utf-8"));

    HttpStreamingResponse response = co_await ProviderHttp::SendAsync(*http, std::move(request), Name, key, stop);
    SseReader events(std::move(response.body));
    Answer answer(settings.Model);
    for (;;) {
        std::optional<SseEvent> event = co_await events.ReadAsync(stop);
        if (!event)
            break;
        const QString piece = answer.Handle(*event, key);
        if (onText && !piece.isEmpty())
            co_await onText(piece);
    }
    co_return answer.Reply();
}

QCoro::Task<std::vector<AssistantModel>> AnthropicProvider::ListModelsAsync(AssistantSettings settings, QString key,
                                                                            std::stop_token stop)
{
    const std::shared_ptr<Core::Http::IHttpStreamTransport> http = m_http;
    HttpRequest request;
    request.url = QUrl(settings.EndpointOrDefault() + QStringLiteral("/v1/models?limit=1000"));
    request.headers.append(std::pair<QByteArray, QByteArray>("x-api-key", key.toUtf8()));
    request.headers.append(std::pair<QByteArray, QByteArray>("anthropic-version", ApiVersion));

    HttpStreamingResponse response = co_await ProviderHttp::SendAsync(*http, std::move(request), Name, key, stop);
    const QByteArray body = co_await Core::Http::ReadAllAsync(*response.body, stop);
    response.body.reset();

    const json document = json::parse(body.toStdString(), nullptr, false);
    if (document.is_discarded())
        J::Unreadable("data");
    std::vector<AssistantModel> models;
    const json *data = J::Member(document, "data");
    if (data && data->is_array()) {
        for (const json &element : *data) {
            if (!element.is_object())
                J::Unreadable("data");
            const std::optional<QString> id = J::Text(J::Member(element, "id"), "id");
            if (!id || id->isEmpty())
                continue;
            const json *display = J::Member(element, "display_name");
            AssistantModel model;
            model.Id = *id;
            model.Name = display && display->is_string() ? QString::fromStdString(display->get_ref<const std::string &>()) : *id;
            model.Released = ParseDate(J::Member(element, "created_at"));
            models.push_back(std::move(model));
        }
    }
    ProviderHttp::SortModels(models);
    co_return models;
}

} // namespace Tarnwick::Assistant::Providers
