#pragma once

#include "AssistantBlockViewModel.h"
#include "AssistantImageViewModel.h"
#include "RelayCommand.h"
#include "VectorListModel.h"
#include "ViewModelBase.h"

#include "Tarnwick.Assistant/AssistantRecords.h"
#include "Tarnwick.Core/Async/CompletionEvent.h"

#include <QCoro/QCoroTask>
#include <QVariantList>
#include <QtQmlIntegration>

#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace Tarnwick::Desktop {

using AssistantBlockList = VectorListModel<AssistantBlockViewModel *>;

// One entry of the conversation: the user's question with its images, an answer that streams
// in, or an action the model called with its result. Its text is kept split into blocks that
// are updated in place, so a streaming answer only touches its last block.
class AssistantMessageViewModel : public ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the conversation.")
    Q_PROPERTY(QVariantList images READ ImagesValue CONSTANT)
    Q_PROPERTY(bool hasImages READ HasImages CONSTANT)
    Q_PROPERTY(bool isUser READ IsUser CONSTANT)
    Q_PROPERTY(bool isAnswer READ IsAnswer CONSTANT)
    Q_PROPERTY(bool isAction READ IsAction CONSTANT)
    Q_PROPERTY(QString who READ Who CONSTANT)
    Q_PROPERTY(QString arguments READ Arguments CONSTANT)
    Q_PROPERTY(QVariant script READ ScriptValue CONSTANT)
    Q_PROPERTY(bool canCopyScript READ CanCopyScript CONSTANT)
    Q_PROPERTY(QObject *blocks READ BlocksModel CONSTANT)
    Q_PROPERTY(QString text READ Text WRITE SetText NOTIFY textChanged)
    Q_PROPERTY(QVariant result READ ResultValue NOTIFY resultChanged)
    Q_PROPERTY(QVariant note READ NoteValue NOTIFY noteChanged)
    Q_PROPERTY(bool canCopy READ CanCopy NOTIFY canCopyChanged)
    Q_PROPERTY(bool isPending READ IsPending NOTIFY isPendingChanged)
    Q_PROPERTY(bool isThinking READ IsThinking NOTIFY isThinkingChanged)
    Q_PROPERTY(Tarnwick::Desktop::Command *runCommand READ RunCommand CONSTANT)
    Q_PROPERTY(Tarnwick::Desktop::Command *skipCommand READ SkipCommand CONSTANT)

public:
    // What the user decided about an action that changes something.
    struct Decision
    {
        QString Text;
        bool Run = false;
    };

    // A question (isUser true, with its images) or an answer (false, empty text, no images).
    AssistantMessageViewModel(bool isUser, const QString &text, std::vector<AssistantImageViewModel *> images = {},
                              QObject *parent = nullptr);
    // An action entry; `text` is what the model wrote before the call.
    AssistantMessageViewModel(Assistant::AssistantCall call, const QString &text, QObject *parent = nullptr);

    const std::vector<AssistantImageViewModel *> &Images() const { return m_images; }
    const std::optional<Assistant::AssistantCall> &Call() const { return m_call; }
    AssistantBlockList &Blocks() { return *m_blocks; }
    const std::optional<QString> &Result() const { return m_result; }
    void SetResult(const std::optional<QString> &result);
    const QString &Text() const { return m_text; }
    void SetText(const QString &text);
    const std::optional<QString> &Note() const { return m_note; }
    void SetNote(const std::optional<QString> &note);
    bool IsUser() const { return m_isUser; }
    bool IsPending() const { return m_isPending; }
    // Set by the conversation while the question of this answer runs.
    void SetAsking(bool asking);
    // An answer whose question runs and that has no text yet.
    bool IsThinking() const { return m_asking && IsAnswer() && m_text.isEmpty(); }

    bool IsAnswer() const { return !m_isUser && !m_call; }
    bool IsAction() const { return m_call.has_value(); }
    QString Who() const;
    QString Arguments() const;
    std::optional<QString> Script() const;
    bool CanCopy() const;
    bool CanCopyScript() const { return Script().has_value(); }
    bool HasImages() const { return !m_images.empty(); }

    RelayCommand *RunCommand();
    RelayCommand *SkipCommand();

    // Waits for Run, Skip or a typed text; a stop ends the wait and leaves the decision open.
    QCoro::Task<Decision> DecisionAsync(std::stop_token stop);
    // The first decision stands; the waiter resumes in a later turn of the event loop.
    void Decide(bool run, const QString &text);
    void Run() { Decide(true, QString()); }
    void Skip() { Decide(false, QString()); }

signals:
    void textChanged();
    void resultChanged();
    void noteChanged();
    void canCopyChanged();
    void isPendingChanged();
    void isThinkingChanged();

private:
    QVariantList ImagesValue() const;
    QAbstractListModel *BlocksModel() const { return m_blocks; }
    QVariant ScriptValue() const { return NullableText(Script()); }
    QVariant ResultValue() const { return NullableText(m_result); }
    QVariant NoteValue() const { return NullableText(m_note); }
    void SetIsPending(bool pending);

    std::vector<AssistantImageViewModel *> m_images;
    std::optional<Assistant::AssistantCall> m_call;
    AssistantBlockList *m_blocks;
    // Shared with a waiting DecisionAsync, which may outlive a removed entry by a turn.
    std::shared_ptr<Core::Async::CompletionEvent> m_decided;
    std::shared_ptr<Decision> m_decision;
    std::optional<QString> m_result;
    QString m_text;
    std::optional<QString> m_note;
    RelayCommand *m_runCommand = nullptr;
    RelayCommand *m_skipCommand = nullptr;
    bool m_isUser = false;
    bool m_isPending = false;
    bool m_asking = false;
};

} // namespace Tarnwick::Desktop
