#include "AnthropicProvider.h"

#include "ProviderHttp.h"
#include "ProviderJson.h"
#include "SseReader.h"
#include "Tarnwick.Assistant/AssistantException.h"
#include "Tarnwick.Core/Text/JsonMembers.h"

#include <QUrl>

#include <algorithm>

namespace Tarnwick::Assistant::Providers {

using Core::Http::HttpRequest;
using Core::Text::MemberText;
using nlohmann::json;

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

// Takes one event of the answer in, by its type (the data's "type", else the event's name).
void Handle(const SseEvent &event, StreamedAnswer &answer, QString &piece, const QString &key)
{
    const json document = ProviderHttp::EventObject(event.Data);
    std::optional<QString> type = event.Name;
    if (ProviderJson::Member(document, "type")) {
        type = ProviderJson::Text(document, "type");
        if (!type)
            return;
    }
    if (!type)
        return;

    const json *block = ProviderJson::Member(document, "content_block");
    const json *delta = ProviderJson::Member(document, "delta");
    if (*type == QLatin1String("content_block_start") && block &&
        ProviderJson::Is(ProviderJson::Member(*block, "type"), "tool_use")) {
        const std::int32_t index = ProviderJson::Int32(ProviderJson::Member(document, "index"), "index");
        answer.calls[index] = {ProviderJson::RequiredText(*block, "id"), ProviderJson::RequiredText(*block, "name"),
                               QString()};
        return;
    }
    if (*type == QLatin1String("content_block_delta") && delta &&
        ProviderJson::Is(ProviderJson::Member(*delta, "type"), "input_json_delta")) {
        const std::int32_t index = ProviderJson::Int32(ProviderJson::Member(document, "index"), "index");
        // A delta for a block that was never opened is passed over.
        if (const auto open = answer.calls.find(index); open != answer.calls.end())
            open->second.arguments += ProviderJson::Text(*delta, "partial_json").value_or(QString());
        return;
    }
    if (*type == QLatin1String("message_start")) {
        if (const json *message = ProviderJson::Member(document, "message")) {
            if (std::optional<QString> model = ProviderJson::Text(*message, "model"))
                answer.model = *model;
            if (const json *usage = ProviderJson::Member(*message, "usage")) {
                if (const json *input = ProviderJson::Member(*usage, "input_tokens"))
                    answer.input = ProviderJson::Int32(input, "input_tokens");
            }
            return;
        }
    }
    if (*type == QLatin1String("content_block_delta") && delta &&
        ProviderJson::Is(ProviderJson::Member(*delta, "type"), "text_delta")) {
        piece = ProviderJson::RequiredText(*delta, "text");
        answer.text += piece;
        return;
    }
    if (*type == QLatin1String("message_delta")) {
        if (delta) {
            if (std::optional<QString> reason = MemberText(*delta, "stop_reason"))
                answer.stopReason = *reason;
        }
        if (const json *usage = ProviderJson::Member(document, "usage")) {
            if (const json *output = ProviderJson::Member(*usage, "output_tokens"))
                answer.output = ProviderJson::Int32(output, "output_tokens");
        }
        return;
    }
    if (*type == QLatin1String("message_stop")) {
        answer.closed = true;
        return;
    }
    if (*type == QLatin1String("error"))
        throw AssistantException(Name + QStringLiteral(" stopped the answer: ") +
                                 ProviderHttp::ErrorMessage(event.Data, key));
}

std::optional<QDateTime> ParseDate(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    const QString text = value->trimmed();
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
    request.headers.emplaceBack("x-api-key", key.toUtf8());
    request.headers.emplaceBack("anthropic-version", ApiVersion);
    request.headers.emplaceBack("accept", "text/event-stream");
    if (IsCurrent(settings.Model))
        request.headers.emplaceBack("anthropic-beta", BetaFlag);
    request.body = Body(settings, systemPrompt, messages, actions);
    request.headers.emplaceBack("Content-Type", "application/json; charset=utf-8");

    const ProviderHttp::EventHandler handle = [key](const SseEvent &event, StreamedAnswer &answer, QString &piece) {
        Handle(event, answer, piece, key);
        return true;
    };
    co_return co_await ProviderHttp::AskAsync(http, std::move(request), Name, key, settings.Model, onText, handle,
                                              QLatin1StringView("refusal"), stop);
}

QCoro::Task<std::vector<AssistantModel>> AnthropicProvider::ListModelsAsync(AssistantSettings settings, QString key,
                                                                            std::stop_token stop)
{
    const std::shared_ptr<Core::Http::IHttpStreamTransport> http = m_http;
    HttpRequest request;
    request.url = QUrl(settings.EndpointOrDefault() + QStringLiteral("/v1/models?limit=1000"));
    request.headers.emplaceBack("x-api-key", key.toUtf8());
    request.headers.emplaceBack("anthropic-version", ApiVersion);

    const std::vector<json> entries =
        co_await ProviderHttp::ModelEntriesAsync(http, std::move(request), Name, key, stop);
    std::vector<AssistantModel> models;
    for (const json &element : entries) {
        const std::optional<QString> id = ProviderJson::Text(element, "id");
        if (!id || id->isEmpty())
            continue;
        AssistantModel model;
        model.Id = *id;
        model.Name = MemberText(element, "display_name").value_or(*id);
        model.Released = ParseDate(MemberText(element, "created_at"));
        models.push_back(std::move(model));
    }
    ProviderHttp::SortModels(models);
    co_return models;
}

} // namespace Tarnwick::Assistant::Providers
