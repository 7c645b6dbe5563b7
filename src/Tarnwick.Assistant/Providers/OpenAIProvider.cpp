#include "OpenAIProvider.h"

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

const QStringList OpenAIProvider::ExcludedWords = {
    QStringLiteral("audio"),     QStringLiteral("realtime"),     QStringLiteral("transcribe"), QStringLiteral("tts"),
    QStringLiteral("embedding"), QStringLiteral("image"),        QStringLiteral("moderation"), QStringLiteral("search"),
    QStringLiteral("instruct"),  QStringLiteral("whisper"),      QStringLiteral("dall-e"),     QStringLiteral("sora"),
    QStringLiteral("codex"),     QStringLiteral("computer-use"),
};

namespace {

const QString Name = QString::fromLatin1(OpenAIProvider::ProviderName);

void WriteTurn(JsonWriter &w, const std::vector<AssistantMessage> &turn)
{
    const AssistantRole role = turn.front().Role;
    if (role == AssistantRole::User || role == AssistantRole::Assistant) {
        const AssistantMessage &entry = turn.front();
        w.BeginObject();
        w.Member(QLatin1StringView("role"),
                 role == AssistantRole::User ? QStringLiteral("user") : QStringLiteral("assistant"));
        w.Name(QLatin1StringView("content"));
        if (!entry.Images || entry.Images->empty()) {
            w.String(entry.Text);
        } else {
            w.BeginArray();
            for (const AssistantImage &image : *entry.Images) {
                w.BeginObject();
                w.Member(QLatin1StringView("type"), QStringLiteral("image_url"));
                w.Name(QLatin1StringView("image_url"));
                w.BeginObject();
                w.Member(QLatin1StringView("url"),
                         QStringLiteral("data:") + image.MediaType + QStringLiteral(";base64,") + image.Data);
                w.EndObject();
                w.EndObject();
            }
            w.BeginObject();
            w.Member(QLatin1StringView("type"), QStringLiteral("text"));
            w.Member(QLatin1StringView("text"), entry.Text);
            w.EndObject();
            w.EndArray();
        }
        w.EndObject();
        return;
    }
    if (role == AssistantRole::Result) {
        for (const AssistantMessage &entry : turn) {
            w.BeginObject();
            w.Member(QLatin1StringView("role"), QStringLiteral("tool"));
            w.Member(QLatin1StringView("tool_call_id"), entry.CallId.value_or(QString()));
            w.Member(QLatin1StringView("content"), entry.Text);
            w.EndObject();
        }
        return;
    }
    QStringList texts;
    for (const AssistantMessage &entry : turn) {
        if (!entry.Text.trimmed().isEmpty())
            texts << entry.Text;
    }
    w.BeginObject();
    w.Member(QLatin1StringView("role"), QStringLiteral("assistant"));
    w.Name(QLatin1StringView("content"));
    if (texts.isEmpty())
        w.Null();
    else
        w.String(texts.join(QLatin1Char('\n')));
    w.Name(QLatin1StringView("tool_calls"));
    w.BeginArray();
    for (const AssistantMessage &entry : turn) {
        w.BeginObject();
        w.Member(QLatin1StringView("id"), entry.CallId.value_or(QString()));
        w.Member(QLatin1StringView("type"), QStringLiteral("function"));
        w.Name(QLatin1StringView("function"));
        w.BeginObject();
        w.Member(QLatin1StringView("name"), entry.Action.value_or(QString()));
        w.Member(QLatin1StringView("arguments"),
                 ProviderHttp::IsBlank(entry.Arguments) ? QStringLiteral("{}") : *entry.Arguments);
        w.EndObject();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
}

// An object member that must be an object when present.
const json *ObjectMember(const json &object, const char *name)
{
    const json *member = ProviderJson::Member(object, name);
    if (member && !member->is_object())
        ProviderJson::Unreadable(name);
    return member;
}

// Takes one event of the answer in; false at the end marker, after which nothing is read.
bool Handle(const SseEvent &event, StreamedAnswer &answer, QString &piece, const QString &key)
{
    if (event.Data == QLatin1String(OpenAIProvider::EndMarker)) {
        answer.closed = true;
        return false;
    }
    const json document = ProviderHttp::EventObject(event.Data);
    if (const json *error = ProviderJson::Member(document, "error"); error && error->is_object())
        throw AssistantException(Name + QStringLiteral(" stopped the answer: ") +
                                 ProviderHttp::ErrorMessage(event.Data, key));
    if (std::optional<QString> model = MemberText(document, "model"))
        answer.model = *model;
    if (const json *usage = ProviderJson::Member(document, "usage"); usage && usage->is_object()) {
        if (const json *prompt = ProviderJson::Member(*usage, "prompt_tokens"))
            answer.input = ProviderJson::Int32(prompt, "prompt_tokens");
        if (const json *completion = ProviderJson::Member(*usage, "completion_tokens"))
            answer.output = ProviderJson::Int32(completion, "completion_tokens");
    }
    const json *choices = ProviderJson::Member(document, "choices");
    if (!choices || !choices->is_array() || choices->empty())
        return true;
    const json &choice = choices->front();
    if (!choice.is_object())
        ProviderJson::Unreadable("choices");

    if (const json *delta = ObjectMember(choice, "delta")) {
        if (std::optional<QString> content = MemberText(*delta, "content")) {
            piece = *content;
            answer.text += piece;
        }
        if (const json *calls = ProviderJson::Member(*delta, "tool_calls"); calls && calls->is_array()) {
            for (const json &element : *calls) {
                if (!element.is_object())
                    ProviderJson::Unreadable("tool_calls");
                // A piece without an index starts a call of its own.
                const json *indexMember = ProviderJson::Member(element, "index");
                const std::int32_t index = indexMember ? ProviderJson::Int32(indexMember, "index")
                                                       : static_cast<std::int32_t>(answer.calls.size());
                StreamedAnswer::Call &call = answer.calls[index];
                if (std::optional<QString> id = MemberText(element, "id"))
                    call.id = *id;
                if (const json *function = ObjectMember(element, "function")) {
                    if (std::optional<QString> name = MemberText(*function, "name"))
                        call.name = *name;
                    if (std::optional<QString> arguments = MemberText(*function, "arguments"))
                        call.arguments += *arguments;
                }
            }
        }
    }
    if (std::optional<QString> reason = MemberText(choice, "finish_reason"))
        answer.stopReason = *reason;
    return true;
}

// Seconds since 1970 as a 64-bit whole number, within the years 1 to 9999.
QDateTime Created(const json &created)
{
    constexpr std::int64_t first = -62135596800; // 0001-01-01T00:00:00Z
    constexpr std::int64_t last = 253402300799;  // 9999-12-31T23:59:59Z
    if (!created.is_number_integer() ||
        (created.is_number_unsigned() && created.get<std::uint64_t>() > static_cast<std::uint64_t>(last)))
        ProviderJson::Unreadable("created");
    const std::int64_t seconds = created.get<std::int64_t>();
    if (seconds < first || seconds > last)
        ProviderJson::Unreadable("created");
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

} // namespace

OpenAIProvider::OpenAIProvider(std::shared_ptr<Core::Http::IHttpStreamTransport> http)
    : m_http(http ? std::move(http) : ProviderHttp::SharedClient())
{
}

bool OpenAIProvider::IsChatModel(const QString &id)
{
    const QString lower = id.toLower();
    const bool family =
        lower.startsWith(QLatin1String("gpt-")) || (lower.size() >= 2 && lower.at(0) == QLatin1Char('o') &&
                                                    lower.at(1) >= QLatin1Char('0') && lower.at(1) <= QLatin1Char('9'));
    if (!family)
        return false;
    return std::none_of(ExcludedWords.begin(), ExcludedWords.end(),
                        [&](const QString &word) { return lower.contains(word, Qt::CaseSensitive); });
}

QByteArray OpenAIProvider::Body(const AssistantSettings &settings, const QString &systemPrompt,
                                const std::vector<AssistantMessage> &messages,
                                const std::vector<AssistantAction> &actions)
{
    HttpRequest request;
    ProviderHttp::Json(request, [&](JsonWriter &w) {
        w.BeginObject();
        w.Member(QLatin1StringView("model"), settings.Model);
        w.Name(QLatin1StringView("stream"));
        w.Bool(true);
        w.Name(QLatin1StringView("stream_options"));
        w.BeginObject();
        w.Name(QLatin1StringView("include_usage"));
        w.Bool(true);
        w.EndObject();
        w.Name(QLatin1StringView("max_completion_tokens"));
        w.Number(MaxTokens);
        w.Name(QLatin1StringView("messages"));
        w.BeginArray();
        w.BeginObject();
        w.Member(QLatin1StringView("role"), QStringLiteral("system"));
        w.Member(QLatin1StringView("content"), systemPrompt);
        w.EndObject();
        for (const auto &turn : ProviderHttp::Turns(messages))
            WriteTurn(w, turn);
        w.EndArray();
        if (!actions.empty()) {
            w.Name(QLatin1StringView("tools"));
            w.BeginArray();
            for (const AssistantAction &action : actions) {
                w.BeginObject();
                w.Member(QLatin1StringView("type"), QStringLiteral("function"));
                w.Name(QLatin1StringView("function"));
                w.BeginObject();
                w.Member(QLatin1StringView("name"), action.Name);
                w.Member(QLatin1StringView("description"), action.Description);
                w.Name(QLatin1StringView("parameters"));
                ProviderHttp::WriteJson(w, action.Parameters);
                w.EndObject();
                w.EndObject();
            }
            w.EndArray();
        }
        w.EndObject();
    });
    return request.body;
}

QCoro::Task<AssistantReply> OpenAIProvider::AskAsync(AssistantSettings settings, QString key, QString systemPrompt,
                                                     std::vector<AssistantMessage> messages,
                                                     std::vector<AssistantAction> actions, AssistantTextCallback onText,
                                                     std::stop_token stop)
{
    const std::shared_ptr<Core::Http::IHttpStreamTransport> http = m_http;
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(settings.EndpointOrDefault() + QStringLiteral("/v1/chat/completions"));
    request.headers.emplaceBack("Authorization", "Bearer " + key.toUtf8());
    request.headers.emplaceBack("accept", "text/event-stream");
    request.body = Body(settings, systemPrompt, messages, actions);
    request.headers.emplaceBack("Content-Type", "application/json; charset=utf-8");

    const ProviderHttp::EventHandler handle = [key](const SseEvent &event, StreamedAnswer &answer, QString &piece) {
        return Handle(event, answer, piece, key);
    };
    co_return co_await ProviderHttp::AskAsync(http, std::move(request), Name, key, settings.Model, onText, handle,
                                              QLatin1StringView("content_filter"), stop);
}

QCoro::Task<std::vector<AssistantModel>> OpenAIProvider::ListModelsAsync(AssistantSettings settings, QString key,
                                                                         std::stop_token stop)
{
    const std::shared_ptr<Core::Http::IHttpStreamTransport> http = m_http;
    HttpRequest request;
    request.url = QUrl(settings.EndpointOrDefault() + QStringLiteral("/v1/models"));
    request.headers.emplaceBack("Authorization", "Bearer " + key.toUtf8());

    const std::vector<json> entries =
        co_await ProviderHttp::ModelEntriesAsync(http, std::move(request), Name, key, stop);
    std::vector<AssistantModel> models;
    for (const json &element : entries) {
        const std::optional<QString> id = ProviderJson::Text(element, "id");
        if (!id || id->isEmpty() || !IsChatModel(*id))
            continue;
        AssistantModel model;
        model.Id = *id;
        model.Name = *id;
        if (const json *created = ProviderJson::Member(element, "created"); created && created->is_number())
            model.Released = Created(*created);
        models.push_back(std::move(model));
    }
    ProviderHttp::SortModels(models);
    co_return models;
}

} // namespace Tarnwick::Assistant::Providers
