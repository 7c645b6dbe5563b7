#pragma once

#include "AssistantImageViewModel.h"
#include "AssistantMessageViewModel.h"
#include "AssistantSettingsViewModel.h"
#include "RelayCommand.h"
#include "VectorListModel.h"
#include "ScreenViewModel.h"

#include "Tarnwick.Assistant/AssistantRecords.h"
#include "Tarnwick.Assistant/AssistantService.h"

#include <QCoro/QCoroTask>
#include <QtQmlIntegration>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace Tarnwick::Desktop {

using AssistantMessageList = VectorListModel<AssistantMessageViewModel *>;
using AssistantImageList = VectorListModel<AssistantImageViewModel *>;

// The one assistant conversation: the shown entries, the images for the next question, and
// the ask loop that streams answers in and runs the actions the model asks for. A stopped or
// failed question is taken back as if it had not been asked.
class AssistantViewModel : public Tarnwick::Desktop::ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main view model.")
    Q_PROPERTY(QObject *messages READ MessagesModel CONSTANT)
    Q_PROPERTY(QObject *attached READ AttachedModel CONSTANT)
    Q_PROPERTY(QString input READ Input WRITE SetInput NOTIFY inputChanged)
    Q_PROPERTY(QString using READ Using NOTIFY usingChanged)
    Q_PROPERTY(Tarnwick::Desktop::AssistantMessageViewModel *pending READ Pending NOTIFY pendingChanged)
    Q_PROPERTY(bool isStopped READ IsStopped NOTIFY errorChanged)
    Q_PROPERTY(bool isSetUp READ IsSetUp NOTIFY isSetUpChanged)
    Q_PROPERTY(bool isEmpty READ IsEmpty NOTIFY isEmptyChanged)
    Q_PROPERTY(bool hasAttached READ HasAttached NOTIFY hasAttachedChanged)
    Q_PROPERTY(int entryCount READ EntryCount NOTIFY entriesChanged)
    Q_PROPERTY(Tarnwick::Desktop::Command *sendCommand READ SendCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *askCancelCommand READ AskCancelCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *clearCommand READ ClearCommand CONSTANT)

public:
    using ContextSource = std::function<Assistant::AssistantContext()>;
    using CopyCallback = std::function<bool(const QString &text)>;

    static constexpr int MaxRounds = 8;

    AssistantViewModel(std::shared_ptr<const Assistant::AssistantService> service, ContextSource context,
                       CopyCallback clipboard = {}, std::optional<Assistant::AssistantActions> actions = {},
                       QObject *parent = nullptr);

    const std::shared_ptr<const Assistant::AssistantService> &Service() const { return m_service; }
    const CopyCallback &Clipboard() const { return m_clipboard; }
    void SetClipboard(CopyCallback clipboard) { m_clipboard = std::move(clipboard); }
    const std::optional<Assistant::AssistantActions> &Actions() const { return m_actions; }
    AssistantMessageList &Messages() { return *m_messages; }
    AssistantImageList &Attached() { return *m_attached; }
    const QString &Input() const { return m_input; }
    void SetInput(const QString &input);
    const QString &Using() const { return m_using; }
    AssistantMessageViewModel *Pending() const { return m_pending; }
    // The panel's own refusals (a file of another type) show in the same error line.
    void SetErrorText(const QString &error) { SetError(error); }
    // The error line tells of the user's own Stop, which is a note rather than a failure.
    bool IsStopped() const;
    bool IsSetUp() const { return m_isSetUp; }
    bool IsEmpty() const { return m_messages->Count() == 0; }
    bool HasAttached() const { return m_attached->Count() > 0; }
    int EntryCount() const { return m_messages->Count(); }

    AsyncRelayCommand *AskCommand();
    Command *AskCancelCommand();
    RelayCommand *SendCommand();
    RelayCommand *ClearCommand();

    // Reads the settings and the key presence again.
    Q_INVOKABLE void refresh() { Refresh(); }
    void Refresh();
    // Attaches one image when the image checks let it through; otherwise Error says why.
    bool AddImage(const QString &mediaType, const QByteArray &bytes);
    Q_INVOKABLE void removeImage(Tarnwick::Desktop::AssistantImageViewModel *image) { RemoveImage(image); }
    void RemoveImage(AssistantImageViewModel *image);
    void Send();
    void Clear();
    // Stops a question under way and clears the conversation once it has ended (the account it
    // spoke of signed out). The typed text and the attached images stay, as for Clear.
    void Forget();
    // A new settings view model for the settings dialog, owned by `owner`.
    Q_INVOKABLE Tarnwick::Desktop::AssistantSettingsViewModel *createSettings(QObject *owner);
    // The settings dialog has closed, saved or not: its view model goes once the event loop is
    // back (a list or test still under way drops its result), and the settings are read again.
    Q_INVOKABLE void settingsClosed(Tarnwick::Desktop::AssistantSettingsViewModel *settings)
    {
        SettingsClosed(settings);
    }
    void SettingsClosed(AssistantSettingsViewModel *settings);
    Q_INVOKABLE void copy(Tarnwick::Desktop::AssistantMessageViewModel *entry) { Copy(entry); }
    void Copy(AssistantMessageViewModel *entry);
    Q_INVOKABLE void copyText(const QVariant &text)
    {
        CopyText(text.isNull() ? std::nullopt : std::optional(text.toString()));
    }
    void CopyText(const std::optional<QString> &text);

    QCoro::Task<void> AskAsync(std::stop_token stop);
    QCoro::Task<void> RunAsync(AssistantMessageViewModel *entry, std::stop_token stop);
    // The conversation so far as the provider gets it, rebuilt from the shown entries.
    std::vector<Assistant::AssistantMessage> History() const;

signals:
    void inputChanged();
    void usingChanged();
    void pendingChanged();
    void isSetUpChanged();
    void isEmptyChanged();
    void hasAttachedChanged();
    // An entry came or went; text streaming in is no change here.
    void entriesChanged();

private:
    QAbstractListModel *MessagesModel() const { return m_messages; }
    QAbstractListModel *AttachedModel() const { return m_attached; }
    void SetPending(AssistantMessageViewModel *pending);
    bool CanAsk() const;
    bool CanSend() const;
    void AttachmentsChanged();
    void Remove(AssistantMessageViewModel *entry);
    void Undo(const std::vector<AssistantMessageViewModel *> &added, const QString &question,
              const std::vector<AssistantImageViewModel *> &images);
    static QCoro::Task<void> AppendAsync(QPointer<AssistantMessageViewModel> answer, QString piece);

    std::shared_ptr<const Assistant::AssistantService> m_service;
    ContextSource m_context;
    CopyCallback m_clipboard;
    std::optional<Assistant::AssistantActions> m_actions;
    AssistantMessageList *m_messages;
    AssistantImageList *m_attached;
    QString m_input;
    QString m_using;
    QPointer<AssistantMessageViewModel> m_pending;
    AsyncRelayCommand *m_askCommand = nullptr;
    RelayCommand *m_sendCommand = nullptr;
    RelayCommand *m_clearCommand = nullptr;
    bool m_isSetUp = false;
};

} // namespace Tarnwick::Desktop
