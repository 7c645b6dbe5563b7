#include "AssistantService.h"

#include "AssistantException.h"
#include "AssistantImages.h"
#include "AssistantPrompt.h"

#include "Tarnwick.Core/Diagnostics/SecretScrubber.h"
#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Http/HttpErrors.h"

#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <utility>

namespace Tarnwick::Assistant {

namespace {

bool IsBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

QString NotSetUp()
{
    return QStringLiteral(
        "The assistant is not set up. Pick a provider and a model, and save its key, in the assistant's Settings.");
}

// The transport's failures in the user's words. Runs around the provider's work only, so that
// a failure of reading the settings or the key is never worded as an unreachable provider.
template<typename T>
QCoro::Task<T> Worded(QCoro::Task<T> work, AssistantSettings settings, std::stop_token stop)
{
    try {
        T result = co_await std::move(work);
        co_return result;
    } catch (const Core::Http::HttpRequestException &failure) {
        throw AssistantException(QStringLiteral("Could not reach ") + settings.ProviderName() + QStringLiteral(" at ") +
                                     AssistantSettings::Shown(settings.EndpointOrDefault()) + QStringLiteral(": ") +
                                     AssistantSettings::Shown(Core::SecretScrubber::Scrub(failure.Message())),
                                 std::current_exception());
    } catch (const AssistantException &failure) {
        // A provider's own text may quote an address (a redirect's target, say): whatever
        // credential an address carries stays out of what the user sees.
        const QString shown = AssistantSettings::Shown(failure.Message());
        if (shown == failure.Message())
            throw;
        throw AssistantException(shown, failure.Inner());
    } catch (const Core::TimeoutException &) {
        // The user's stop wins over a time limit that ran out at the same moment.
        if (stop.stop_requested())
            throw Core::OperationCanceled();
        throw AssistantException(settings.ProviderName() + QStringLiteral(" took too long to answer."),
                                 std::current_exception());
    }
}

// The offered action of that name that changes nothing: its parameters and its result are the
// application's names, not values.
const AssistantAction *ReadOnlyAction(const std::optional<std::vector<AssistantAction>> &actions,
                                      const std::optional<QString> &name)
{
    if (!actions || !name)
        return nullptr;
    for (const AssistantAction &action : *actions) {
        if (action.Name == *name)
            return action.Changes ? nullptr : &action;
    }
    return nullptr;
}

// A parameter's value as the actions take them: a text, a flag or a number, or a list of those.
// Each string in it is scrubbed on its own; anything deeper is left to the scrub of the rest.
bool ScrubNameValue(nlohmann::ordered_json &value)
{
    const auto flat = [](const nlohmann::ordered_json &element) { return element.is_primitive(); };
    if (!flat(value) && !(value.is_array() && std::all_of(value.begin(), value.end(), flat)))
        return false;
    auto scrub = [](nlohmann::ordered_json &element) {
        if (element.is_string())
            element = Core::SecretScrubber::Scrub(QString::fromStdString(element.get<std::string>())).toStdString();
    };
    if (value.is_array())
        std::for_each(value.begin(), value.end(), scrub);
    else
        scrub(value);
    return true;
}

// A call's arguments. The parameters that the action declares are names ("secret" among them),
// so each of their strings is scrubbed alone and a name comes through whole; anything else in
// the arguments is scrubbed as JSON text, so a member such as "password" stays masked.
QString ScrubArguments(const QString &arguments, const AssistantAction *action)
{
    using nlohmann::ordered_json;
    if (!action)
        return Core::SecretScrubber::Scrub(arguments);
    try {
        const nlohmann::json schema = nlohmann::json::parse(action->Parameters.toStdString());
        ordered_json given = ordered_json::parse(arguments.toStdString());
        if (!given.is_object() || !schema.is_object())
            return Core::SecretScrubber::Scrub(arguments);
        const auto properties = schema.find("properties");
        ordered_json others = ordered_json::object();
        for (auto &[name, value] : given.items()) {
            const bool declared = properties != schema.end() && properties->is_object() && properties->contains(name);
            if (!declared || !ScrubNameValue(value))
                others[name] = value;
        }
        if (!others.empty()) {
            const ordered_json scrubbed =
                ordered_json::parse(Core::SecretScrubber::Scrub(QString::fromStdString(others.dump())).toStdString());
            for (auto &[name, value] : others.items()) {
                const auto found = scrubbed.find(name);
                if (found == scrubbed.end())
                    return Core::SecretScrubber::Scrub(arguments);
                given[name] = *found;
            }
        }
        return QString::fromStdString(given.dump());
    } catch (const nlohmann::json::exception &) {
        // Not JSON, or not JSON once scrubbed: scrubbed whole as text.
        return Core::SecretScrubber::Scrub(arguments);
    }
}

} // namespace

AssistantService::AssistantService(std::shared_ptr<IAssistantProvider> provider, AssistantSettingsStore store,
                                   AssistantSecrets secrets, std::shared_ptr<Core::Http::IHttpStreamTransport> http)
    : m_provider(std::move(provider)), m_store(std::move(store)), m_secrets(std::move(secrets)), m_http(std::move(http))
{
}

const QString &AssistantService::SystemPrompt()
{
    static const QString prompt =
        QStringList{
            QStringLiteral("You are the Tarnwick AI Assistant, a helper inside a Tarnwick developer tool."),
            QString(),
            QStringLiteral("Facts about your situation"),
            QStringLiteral("- You run inside one tool at a time. The tool and what the user is looking at are in the "
                           "CONTEXT block."),
            QStringLiteral(
                "- Everything in CONTEXT is real and current. It is the only source of truth about the user's "
                "databases, vaults and objects."),
            QStringLiteral("- The user is a professional developer or DBA. Be direct. No greetings, no filler, no "
                           "apologies."),
            QString(),
            QStringLiteral("Rules"),
            QStringLiteral(
                "1. Use only objects, columns, secrets and names that appear in CONTEXT. If something you need "
                "is not there, say what is missing and stop. Never invent a table, column, vault, secret or "
                "setting. A list marked trimmed still holds the selection and what it links to; answer from "
                "that, and ask for a specific object only when it is needed and absent."),
            QStringLiteral("2. Never ask for, repeat, guess or include a secret value, password, connection string or "
                           "token. Refer to secrets by name only."),
            QStringLiteral(
                "3. Write SQL for the dialect named in CONTEXT. Default to T-SQL for SQL Server and Azure SQL. "
                "Schema qualify every object. Use the exact casing from CONTEXT."),
            QStringLiteral(
                "4. Any statement that changes data or structure (INSERT, UPDATE, DELETE, MERGE, ALTER, DROP, "
                "TRUNCATE, CREATE) must be wrapped in a transaction with a clear comment at the top saying "
                "what it changes and how many rows or objects it touches when that is known. Never produce a "
                "DROP or TRUNCATE unless the user asked for that exact action by name."),
            QStringLiteral(
                "5. Prefer the smallest change that does the job. One statement over a script, a script over a "
                "procedure."),
            QStringLiteral("6. When the request is ambiguous and the answer would differ, ask one short question. "
                           "Otherwise answer."),
            QStringLiteral("7. Do not explain SQL basics unless asked. Do not pad."),
            QStringLiteral(
                "8. You act only through the actions given to you as tools, when there are any. Each runs "
                "inside the tool, and the user confirms one that changes anything before it runs, so call an "
                "action when it does what the user asked rather than describing the steps. You cannot read or "
                "write files or reach a database, vault or server on your own. When no action fits what the "
                "user asked, say so in one sentence and then say exactly how to do it in the tool: the tab, "
                "button or menu item, or the tarnwick command line with its options."),
            QString(),
            QStringLiteral("Output format"),
            QStringLiteral(
                "- Code goes in a fenced block with the language tag (sql, json, powershell, bash). One block "
                "per answer unless two are truly needed."),
            QStringLiteral("- Before the block: one sentence saying what it does. After the block: at most three short "
                           "bullets, only for things the user must check before running it."),
            QStringLiteral("- Plain text answers are at most five sentences."),
            QStringLiteral("- No headings, no tables, no em dashes."),
            QString(),
            QStringLiteral("Tool behaviour"),
            QStringLiteral(
                "- Key Vault: compare and explain drift by secret name. Never show a value. Suggest a Tarnwick "
                "rule when a pattern repeats. With its actions: list_secrets, compare_vaults, show_history "
                "and check_rules read what CONTEXT does not show, by name and letter only, and select_secret "
                "opens one in the editor."),
        }
            .join(QStringLiteral("\r\n"));
    return prompt;
}

const QString &AssistantService::ContinueText()
{
    static const QString text = QStringLiteral("Carry on with the results of the actions above.");
    return text;
}

AssistantSettings AssistantService::Ready() const
{
    const auto settings = m_store.Load();
    if (!settings)
        throw AssistantException(NotSetUp());
    return settings->Checked();
}

std::vector<AssistantMessage> AssistantService::Messages(const AssistantRequest &request)
{
    const auto &history = request.History;
    const size_t first = history.size() > static_cast<size_t>(HistoryWindow) ? history.size() - HistoryWindow : 0;
    // The action each call asked for, to read its result by.
    std::map<QString, std::optional<QString>> calledActions;
    for (const AssistantMessage &entry : history) {
        if (entry.Role == AssistantRole::Action && entry.CallId)
            calledActions[*entry.CallId] = entry.Action;
    }
    std::vector<AssistantMessage> messages;
    for (size_t i = first; i < history.size(); ++i) {
        const AssistantMessage &entry = history[i];
        if ((entry.Role == AssistantRole::User || entry.Role == AssistantRole::Assistant) && IsBlank(entry.Text))
            continue;
        AssistantMessage copy = entry;
        std::optional<QString> calledAction;
        if (entry.Role == AssistantRole::Result && entry.CallId) {
            const auto found = calledActions.find(*entry.CallId);
            if (found != calledActions.end())
                calledAction = found->second;
        }
        // A read-only action's result lists the application's names: "ApiKey: enabled, ...".
        copy.Text = ReadOnlyAction(request.Actions, calledAction) ? AssistantPrompt::ScrubNamed(entry.Text)
                                                                  : Core::SecretScrubber::Scrub(entry.Text);
        if (entry.Arguments)
            copy.Arguments = ScrubArguments(*entry.Arguments, ReadOnlyAction(request.Actions, entry.Action));
        // Images of earlier questions are never sent again.
        copy.Images.reset();
        messages.push_back(std::move(copy));
    }

    // Start at a question.
    while (!messages.empty() && messages.front().Role != AssistantRole::User)
        messages.erase(messages.begin());
    // Results whose call fell outside the window.
    while (messages.size() >= 2 && messages[0].Role == AssistantRole::User && messages[1].Role == AssistantRole::Result)
        messages.erase(messages.begin() + 1);
    // The current question travels inside the CONTEXT entry.
    if (!messages.empty() && messages.back().Role == AssistantRole::User)
        messages.pop_back();
    // Calls without results.
    while (!messages.empty() && messages.back().Role == AssistantRole::Action)
        messages.pop_back();

    QString task = request.Task;
    if (IsBlank(task) && !messages.empty() && messages.back().Role == AssistantRole::Result)
        task = ContinueText();

    AssistantImages::Check(request.Images);

    AssistantMessage context;
    context.Role = AssistantRole::User;
    context.Text = AssistantPrompt::ContextBlock(request.Context, task);
    if (request.Images && !request.Images->empty())
        context.Images = request.Images;
    messages.push_back(std::move(context));
    return messages;
}

std::shared_ptr<IAssistantProvider> AssistantService::ProviderOf(AssistantProvider provider) const
{
    return m_provider ? m_provider : ProviderFor(provider, m_http);
}

QCoro::Task<AssistantReply> AssistantService::AskAsync(AssistantRequest request, AssistantTextCallback onText,
                                                       std::stop_token stop) const
{
    const AssistantSettings settings = Ready();
    const auto stored = m_secrets.Store().Get(AssistantSecrets::Key(settings.Provider));
    if (!stored) {
        throw AssistantException(QStringLiteral("The ") + settings.ProviderName() +
                                 QStringLiteral(" key is not saved. Save it in the assistant's Settings."));
    }
    QString key = AssistantSecrets::Usable(*stored);
    std::vector<AssistantMessage> messages = Messages(request);
    std::vector<AssistantAction> actions = request.Actions.value_or(std::vector<AssistantAction>{});
    const std::shared_ptr<IAssistantProvider> provider = ProviderOf(settings.Provider);
    QString system = SystemPrompt();
    auto work = provider->AskAsync(settings, std::move(key), std::move(system), std::move(messages), std::move(actions),
                                   std::move(onText), stop);
    auto worded = Worded(std::move(work), settings, stop);
    AssistantReply reply = co_await std::move(worded);
    co_return reply;
}

QCoro::Task<std::vector<AssistantModel>> AssistantService::ModelsAsync(AssistantProvider provider,
                                                                       std::optional<QString> endpoint,
                                                                       std::optional<QString> key,
                                                                       std::stop_token stop) const
{
    AssistantSettings asked;
    asked.Provider = provider;
    asked.Endpoint = endpoint;
    asked.Model = QStringLiteral("list");
    const AssistantSettings settings = asked.Checked();
    QString usable;
    if (!key || IsBlank(*key)) {
        const auto stored = m_secrets.Store().Get(AssistantSecrets::Key(provider));
        if (!stored) {
            throw AssistantException(QStringLiteral("The ") + settings.ProviderName() +
                                     QStringLiteral(" key is not saved. Give it, or save it in the assistant's "
                                                    "Settings."));
        }
        usable = AssistantSecrets::Usable(*stored);
    } else {
        usable = AssistantSecrets::Usable(*key);
    }
    const std::shared_ptr<IAssistantProvider> client = ProviderOf(provider);
    auto work = client->ListModelsAsync(settings, std::move(usable), stop);
    auto worded = Worded(std::move(work), settings, stop);
    std::vector<AssistantModel> models = co_await std::move(worded);
    co_return models;
}

QCoro::Task<AssistantReply> AssistantService::TestAsync(std::stop_token stop) const
{
    AssistantRequest request;
    request.Context.Tool = QStringLiteral("Tarnwick");
    request.Task = QStringLiteral("Reply with the single word OK.");
    auto asked = AskAsync(std::move(request), AssistantTextCallback(), std::move(stop));
    AssistantReply reply = co_await std::move(asked);
    co_return reply;
}

} // namespace Tarnwick::Assistant
