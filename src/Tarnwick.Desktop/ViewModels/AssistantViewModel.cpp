#include "AssistantViewModel.h"

#include "UiBoundary.h"

#include "Tarnwick.Desktop/Services/ErrorText.h"

#include "Tarnwick.Assistant/AssistantException.h"
#include "Tarnwick.Assistant/AssistantImages.h"
#include "Tarnwick.Core/Errors.h"

#include <QPointer>

namespace Tarnwick::Desktop {

using Assistant::AssistantException;
using Assistant::AssistantMessage;
using Assistant::AssistantRole;

namespace {

const QString &ImageQuestion()
{
    static const QString text = QStringLiteral("What does this show?");
    return text;
}

const QString &StoppedText()
{
    static const QString text = QStringLiteral("Stopped.");
    return text;
}

} // namespace

AssistantViewModel::AssistantViewModel(std::shared_ptr<const Assistant::AssistantService> service,
                                       ContextSource context, CopyCallback clipboard,
                                       std::optional<Assistant::AssistantActions> actions, QObject *parent)
    : ScreenViewModel(parent), m_service(std::move(service)), m_context(std::move(context)),
      m_clipboard(std::move(clipboard)), m_actions(std::move(actions)),
      m_messages(new AssistantMessageList(
          {{"entry", [](AssistantMessageViewModel *const &entry) { return QVariant::fromValue(entry); }}}, this)),
      m_attached(new AssistantImageList(
          {{"image", [](AssistantImageViewModel *const &image) { return QVariant::fromValue(image); }}}, this))
{
    connect(m_messages, &ListModelBase::countChanged, this, [this] {
        Announce(&AssistantViewModel::isEmptyChanged);
        if (m_clearCommand)
            m_clearCommand->NotifyCanExecuteChanged();
        emit entriesChanged();
    });
    GuardedConnect(this, &ScreenViewModel::isBusyChanged, this, [this] {
        if (m_askCommand)
            m_askCommand->NotifyCanExecuteChanged();
        if (m_sendCommand)
            m_sendCommand->NotifyCanExecuteChanged();
        if (m_clearCommand)
            m_clearCommand->NotifyCanExecuteChanged();
    });
    Refresh();
}

void AssistantViewModel::SetInput(const QString &input)
{
    if (!SetProperty(m_input, input, &AssistantViewModel::inputChanged))
        return;
    if (m_askCommand)
        m_askCommand->NotifyCanExecuteChanged();
    if (m_sendCommand)
        m_sendCommand->NotifyCanExecuteChanged();
}

bool AssistantViewModel::IsStopped() const
{
    return Error() == StoppedText();
}

void AssistantViewModel::SetPending(AssistantMessageViewModel *pending)
{
    if (m_pending == pending)
        return;
    m_pending = pending;
    Announce(&AssistantViewModel::pendingChanged);
    if (m_sendCommand)
        m_sendCommand->NotifyCanExecuteChanged();
}

bool AssistantViewModel::CanAsk() const
{
    return !IsBusy() && (!m_input.trimmed().isEmpty() || HasAttached());
}

bool AssistantViewModel::CanSend() const
{
    if (m_pending)
        return !m_input.trimmed().isEmpty();
    return CanAsk();
}

AsyncRelayCommand *AssistantViewModel::AskCommand()
{
    if (!m_askCommand) {
        m_askCommand = new AsyncRelayCommand(
            AsyncRelayCommand::CancellableBody([this](std::stop_token stop) { return AskAsync(std::move(stop)); }),
            [this] { return CanAsk(); }, this);
    }
    return m_askCommand;
}

Command *AssistantViewModel::AskCancelCommand()
{
    return AskCommand()->CancelCommand();
}

RelayCommand *AssistantViewModel::SendCommand()
{
    if (!m_sendCommand)
        m_sendCommand = new RelayCommand([this] { Send(); }, [this] { return CanSend(); }, this);
    return m_sendCommand;
}

RelayCommand *AssistantViewModel::ClearCommand()
{
    if (!m_clearCommand)
        m_clearCommand = new RelayCommand([this] { Clear(); }, [this] { return !IsBusy() && !IsEmpty(); }, this);
    return m_clearCommand;
}

void AssistantViewModel::Refresh()
{
    std::optional<Assistant::AssistantSettings> settings;
    try {
        settings = m_service->Store().Load();
    } catch (const Core::Error &) {
        // An unreadable settings file reads as no settings: the set-up card shows, and the
        // settings dialog says what is wrong when the user saves.
    }
    SetProperty(m_isSetUp, settings && m_service->Secrets().Has(settings->Provider),
                &AssistantViewModel::isSetUpChanged);
    SetProperty(m_using, settings ? settings->ProviderName() + QStringLiteral(", ") + settings->Model : QString(),
                &AssistantViewModel::usingChanged);
}

AssistantSettingsViewModel *AssistantViewModel::createSettings(QObject *owner)
{
    return new AssistantSettingsViewModel(m_service, owner ? owner : this);
}

void AssistantViewModel::SettingsClosed(AssistantSettingsViewModel *settings)
{
    if (settings)
        settings->deleteLater();
    Refresh();
}

void AssistantViewModel::AttachmentsChanged()
{
    Announce(&AssistantViewModel::hasAttachedChanged);
    if (m_askCommand)
        m_askCommand->NotifyCanExecuteChanged();
    if (m_sendCommand)
        m_sendCommand->NotifyCanExecuteChanged();
}

bool AssistantViewModel::AddImage(const QString &mediaType, const QByteArray &bytes)
{
    auto *image = new AssistantImageViewModel(mediaType, bytes, this);
    std::vector<Assistant::AssistantImage> images;
    for (AssistantImageViewModel *attached : m_attached->Rows())
        images.push_back(attached->Image());
    images.push_back(image->Image());
    try {
        Assistant::AssistantImages::Check(images);
    } catch (const AssistantException &refused) {
        delete image;
        SetError(refused.Message());
        return false;
    } catch (...) {
        delete image;
        throw;
    }
    m_attached->Append(image);
    SetError(std::nullopt);
    AttachmentsChanged();
    return true;
}

void AssistantViewModel::RemoveImage(AssistantImageViewModel *image)
{
    if (!image)
        return;
    const auto &rows = m_attached->Rows();
    const auto found = std::find(rows.begin(), rows.end(), image);
    if (found == rows.end())
        return;
    m_attached->RemoveAt(static_cast<int>(found - rows.begin()));
    image->deleteLater();
    AttachmentsChanged();
}

void AssistantViewModel::Send()
{
    if (m_pending) {
        const QString text = m_input.trimmed();
        SetInput(QString());
        m_pending->Decide(false, text);
        return;
    }
    if (AskCommand()->CanExecute())
        AskCommand()->Execute();
}

void AssistantViewModel::Clear()
{
    const std::vector<AssistantMessageViewModel *> entries = m_messages->Rows();
    m_messages->Clear();
    for (AssistantMessageViewModel *entry : entries)
        entry->deleteLater();
    SetError(std::nullopt);
    Announce(&AssistantViewModel::isEmptyChanged);
}

void AssistantViewModel::Forget()
{
    if (!m_askCommand || !m_askCommand->IsRunning()) {
        Clear();
        return;
    }
    // The question's own entries are the ask loop's until it ends: it takes them back then.
    connect(
        m_askCommand, &AsyncRelayCommand::isRunningChanged, this, [this] { Clear(); }, Qt::SingleShotConnection);
    m_askCommand->Cancel();
}

void AssistantViewModel::Copy(AssistantMessageViewModel *entry)
{
    if (!entry || !m_clipboard)
        return;
    const QString text = entry->Call() ? entry->Result().value_or(QString()) : entry->Text();
    if (!text.isEmpty())
        m_clipboard(text);
}

void AssistantViewModel::CopyText(const std::optional<QString> &text)
{
    if (text && !text->isEmpty() && m_clipboard)
        m_clipboard(*text);
}

std::vector<AssistantMessage> AssistantViewModel::History() const
{
    std::vector<AssistantMessage> history;
    for (const AssistantMessageViewModel *entry : m_messages->Rows()) {
        if (const auto &call = entry->Call()) {
            history.push_back(AssistantMessage{AssistantRole::Action, entry->Text(), call->Id, call->Name,
                                               call->Arguments, std::nullopt});
            history.push_back(AssistantMessage{AssistantRole::Result, entry->Result().value_or(QString()), call->Id,
                                               std::nullopt, std::nullopt, std::nullopt});
            continue;
        }
        if (entry->Text().isEmpty())
            continue;
        history.push_back(AssistantMessage{entry->IsUser() ? AssistantRole::User : AssistantRole::Assistant,
                                           entry->Text(), std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    }
    return history;
}

void AssistantViewModel::Remove(AssistantMessageViewModel *entry)
{
    const auto &rows = m_messages->Rows();
    const auto found = std::find(rows.begin(), rows.end(), entry);
    if (found != rows.end())
        m_messages->RemoveAt(static_cast<int>(found - rows.begin()));
}

QCoro::Task<void> AssistantViewModel::AppendAsync(QPointer<AssistantMessageViewModel> answer, QString piece)
{
    if (answer)
        answer->SetText(answer->Text() + piece);
    co_return;
}

QCoro::Task<void> AssistantViewModel::AskAsync(std::stop_token stop)
{
    QPointer<AssistantViewModel> self(this);
    const std::vector<AssistantImageViewModel *> images = m_attached->Rows();
    QString question = m_input.trimmed();
    if (question.isEmpty())
        question = images.empty() ? QString() : ImageQuestion();
    std::vector<AssistantMessage> history = History();
    auto *user = new AssistantMessageViewModel(true, question, images, this);
    for (AssistantImageViewModel *image : images)
        image->setParent(user);
    auto *answer = new AssistantMessageViewModel(false, QString(), {}, this);
    QPointer<AssistantMessageViewModel> answerAlive(answer);
    answer->SetAsking(true);
    m_attached->Clear();
    AttachmentsChanged();
    m_messages->Append(user);
    m_messages->Append(answer);
    Announce(&AssistantViewModel::isEmptyChanged);
    SetInput(QString());
    SetError(std::nullopt);
    SetIsBusy(true);
    std::vector<AssistantMessageViewModel *> added{user, answer};
    QString task = question;
    int rounds = 0;

    std::optional<QString> failure;
    try {
        for (;;) {
            Assistant::AssistantRequest request;
            request.Context = m_context ? m_context() : Assistant::AssistantContext{};
            request.History = history;
            request.Task = task;
            if (m_actions)
                request.Actions = m_actions->Offered;
            if (rounds == 0) {
                std::vector<Assistant::AssistantImage> sent;
                for (AssistantImageViewModel *image : images)
                    sent.push_back(image->Image());
                request.Images = std::move(sent);
            }
            Assistant::AssistantTextCallback onText = [answerAlive](QString piece) {
                return AppendAsync(answerAlive, std::move(piece));
            };
            const std::shared_ptr<const Assistant::AssistantService> service = m_service;
            Assistant::AssistantReply reply = co_await service->AskAsync(request, onText, stop);
            if (!self || !answerAlive)
                co_return;
            if (!reply.NeedsActions()) {
                answer->SetText(reply.Text);
                if (reply.Refused)
                    answer->SetNote(reply.Model + QStringLiteral(" would not answer this."));
                else if (reply.WasCut())
                    answer->SetNote(QStringLiteral("Cut short at the model's limit. Ask for the rest."));
                else if (reply.BrokeOff)
                    answer->SetNote(QStringLiteral("The answer broke off. Ask for the rest."));
                else
                    answer->SetNote(std::nullopt);
                break;
            }
            if (rounds + 1 >= MaxRounds) {
                throw AssistantException(
                    QStringLiteral("The assistant asked for ") + QString::number(MaxRounds) +
                    QStringLiteral(" rounds of actions without answering. Ask again, more narrowly."));
            }
            if (rounds == 0)
                history.push_back(AssistantMessage{AssistantRole::User, question, {}, {}, {}, {}});
            Remove(answer);
            const std::vector<Assistant::AssistantCall> calls = *reply.Calls;
            for (std::size_t i = 0; i < calls.size(); ++i) {
                // By position: two calls may be equal in every field.
                const QString text = rounds == 0 && i == 0 ? reply.Text : QString();
                auto *entry = new AssistantMessageViewModel(calls[i], text, this);
                m_messages->Append(entry);
                added.push_back(entry);
                QPointer<AssistantMessageViewModel> entryAlive(entry);
                co_await RunAsync(entry, stop);
                if (!self || !entryAlive)
                    co_return;
                history.push_back(AssistantMessage{AssistantRole::Action, entry->Text(), calls[i].Id, calls[i].Name,
                                                   calls[i].Arguments, std::nullopt});
                history.push_back(AssistantMessage{AssistantRole::Result, entry->Result().value_or(QString()),
                                                   calls[i].Id, std::nullopt, std::nullopt, std::nullopt});
            }
            answer->SetText(QString());
            m_messages->Append(answer);
            ++rounds;
            task = QString();
        }
    } catch (const Core::OperationCanceled &) {
        failure = StoppedText();
    } catch (const AssistantException &refused) {
        failure = refused.Message();
    } catch (...) {
        failure = ErrorText::Short(std::current_exception());
    }
    if (!self)
        co_return;
    if (answerAlive)
        answer->SetAsking(false);
    if (failure) {
        // A stop that arrives as another failure (a closed stream, say) is still the user's stop.
        if (stop.stop_requested())
            failure = StoppedText();
        Undo(added, question, images);
        SetError(failure);
    }
    SetIsBusy(false);
}

QCoro::Task<void> AssistantViewModel::RunAsync(AssistantMessageViewModel *entry, std::stop_token stop)
{
    QPointer<AssistantMessageViewModel> alive(entry);
    QPointer<AssistantViewModel> self(this);
    const Assistant::AssistantCall call = *entry->Call();
    std::optional<Assistant::AssistantAction> action;
    if (m_actions) {
        for (const Assistant::AssistantAction &offered : m_actions->Offered) {
            if (offered.Name == call.Name) {
                action = offered;
                break;
            }
        }
    }
    if (!action) {
        entry->SetResult(QStringLiteral("There is no action called ") + call.Name + QStringLiteral("."));
        co_return;
    }
    if (action->Changes) {
        SetPending(entry);
        AssistantMessageViewModel::Decision decision;
        try {
            decision = co_await entry->DecisionAsync(stop);
        } catch (...) {
            if (self)
                self->SetPending(nullptr);
            throw;
        }
        if (!self || !alive)
            co_return;
        SetPending(nullptr);
        if (!decision.Run) {
            entry->SetResult(decision.Text.isEmpty()
                                 ? QStringLiteral("The user said no, so this did not run.")
                                 : QStringLiteral("The user did not run this and said: ") + decision.Text);
            entry->SetNote(decision.Text.isEmpty() ? QStringLiteral("Skipped.")
                                                   : QStringLiteral("Skipped. You said: ") + decision.Text);
            co_return;
        }
    }
    const auto run = m_actions->Run;
    std::optional<QString> result;
    std::optional<QString> failed;
    try {
        result = co_await run(call, stop);
    } catch (const Core::OperationCanceled &) {
        throw;
    } catch (const AssistantException &refused) {
        failed = refused.Message();
    } catch (...) {
        failed = ErrorText::Short(std::current_exception());
    }
    if (!alive)
        co_return;
    if (failed) {
        entry->SetResult(QStringLiteral("The action failed: ") + *failed);
        entry->SetNote(QStringLiteral("Failed."));
    } else {
        entry->SetResult(result);
    }
}

void AssistantViewModel::Undo(const std::vector<AssistantMessageViewModel *> &added, const QString &question,
                              const std::vector<AssistantImageViewModel *> &images)
{
    for (AssistantMessageViewModel *entry : added)
        Remove(entry);
    SetPending(nullptr);
    Announce(&AssistantViewModel::isEmptyChanged);
    SetInput(question);
    for (AssistantImageViewModel *image : images) {
        image->setParent(this);
        m_attached->Append(image);
    }
    for (AssistantMessageViewModel *entry : added)
        entry->deleteLater();
    AttachmentsChanged();
}

} // namespace Tarnwick::Desktop
