#include "AssistantMessageViewModel.h"

#include <QPointer>

namespace Tarnwick::Desktop {

namespace {

AssistantBlockList *MakeBlocks(QObject *parent)
{
    return new AssistantBlockList(
        {{"block", [](AssistantBlockViewModel *const &block) { return QVariant::fromValue(block); }}}, parent);
}

} // namespace

AssistantMessageViewModel::AssistantMessageViewModel(bool isUser, const QString &text,
                                                     std::vector<AssistantImageViewModel *> images, QObject *parent)
    : ViewModelBase(parent), m_images(std::move(images)), m_blocks(MakeBlocks(this)),
      m_decided(std::make_shared<Core::Async::CompletionEvent>()), m_decision(std::make_shared<Decision>()),
      m_isUser(isUser)
{
    SetText(text);
}

AssistantMessageViewModel::AssistantMessageViewModel(Assistant::AssistantCall call, const QString &text,
                                                     QObject *parent)
    : ViewModelBase(parent), m_call(std::move(call)), m_blocks(MakeBlocks(this)),
      m_decided(std::make_shared<Core::Async::CompletionEvent>()), m_decision(std::make_shared<Decision>())
{
    SetText(text);
}

void AssistantMessageViewModel::SetText(const QString &text)
{
    if (text == m_text)
        return;
    const bool thinking = IsThinking();
    m_text = text;
    Announce(&AssistantMessageViewModel::canCopyChanged);
    const std::vector<AssistantBlock> split = AssistantBlocks::Split(text);
    for (std::size_t i = 0; i < split.size(); ++i) {
        const int row = static_cast<int>(i);
        if (row < m_blocks->Count())
            m_blocks->At(row)->Update(split[i]);
        else
            m_blocks->Append(new AssistantBlockViewModel(split[i], m_blocks));
    }
    while (m_blocks->Count() > static_cast<int>(split.size())) {
        AssistantBlockViewModel *last = m_blocks->At(m_blocks->Count() - 1);
        m_blocks->RemoveAt(m_blocks->Count() - 1);
        last->deleteLater();
    }
    Announce(&AssistantMessageViewModel::textChanged);
    if (IsThinking() != thinking)
        Announce(&AssistantMessageViewModel::isThinkingChanged);
}

void AssistantMessageViewModel::SetAsking(bool asking)
{
    const bool thinking = IsThinking();
    m_asking = asking;
    if (IsThinking() != thinking)
        Announce(&AssistantMessageViewModel::isThinkingChanged);
}

void AssistantMessageViewModel::SetResult(const std::optional<QString> &result)
{
    if (result == m_result)
        return;
    m_result = result;
    Announce(&AssistantMessageViewModel::canCopyChanged);
    Announce(&AssistantMessageViewModel::resultChanged);
}

void AssistantMessageViewModel::SetNote(const std::optional<QString> &note)
{
    SetProperty(m_note, note, &AssistantMessageViewModel::noteChanged);
}

QString AssistantMessageViewModel::Who() const
{
    if (m_isUser)
        return QStringLiteral("You");
    if (m_call)
        return QStringLiteral("Action: ") + m_call->Name;
    return QStringLiteral("Assistant");
}

QString AssistantMessageViewModel::Arguments() const
{
    return m_call ? AssistantBlocks::ArgumentLines(m_call->Arguments) : QString();
}

std::optional<QString> AssistantMessageViewModel::Script() const
{
    if (!m_call)
        return std::nullopt;
    return AssistantBlocks::ScriptOf(m_call->Arguments);
}

bool AssistantMessageViewModel::CanCopy() const
{
    if (m_call)
        return m_result && !m_result->isEmpty();
    return !m_isUser && !m_text.isEmpty();
}

QVariantList AssistantMessageViewModel::ImagesValue() const
{
    QVariantList list;
    for (AssistantImageViewModel *image : m_images)
        list.push_back(QVariant::fromValue(image));
    return list;
}

RelayCommand *AssistantMessageViewModel::RunCommand()
{
    if (!m_runCommand)
        m_runCommand = new RelayCommand([this] { Run(); }, {}, this);
    return m_runCommand;
}

RelayCommand *AssistantMessageViewModel::SkipCommand()
{
    if (!m_skipCommand)
        m_skipCommand = new RelayCommand([this] { Skip(); }, {}, this);
    return m_skipCommand;
}

void AssistantMessageViewModel::SetIsPending(bool pending)
{
    SetProperty(m_isPending, pending, &AssistantMessageViewModel::isPendingChanged);
}

QCoro::Task<AssistantMessageViewModel::Decision> AssistantMessageViewModel::DecisionAsync(std::stop_token stop)
{
    QPointer<AssistantMessageViewModel> self(this);
    const std::shared_ptr<Core::Async::CompletionEvent> decided = m_decided;
    const std::shared_ptr<Decision> decision = m_decision;
    SetIsPending(true);
    try {
        co_await decided->WaitAsync(stop);
    } catch (...) {
        if (self)
            self->SetIsPending(false);
        throw;
    }
    if (self)
        self->SetIsPending(false);
    Decision made = *decision;
    co_return made;
}

void AssistantMessageViewModel::Decide(bool run, const QString &text)
{
    if (m_decided->IsSet())
        return;
    *m_decision = Decision{text.trimmed(), run};
    m_decided->Set();
}

} // namespace Tarnwick::Desktop
