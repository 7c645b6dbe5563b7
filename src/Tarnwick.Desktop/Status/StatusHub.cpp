#include "StatusHub.h"

#include <QCursor>
#include <QWindow>

namespace Tarnwick::Desktop {

StatusHub::StatusHub(QObject *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("StatusHub"));
}

StatusHub *StatusHub::Of(QObject *window)
{
    if (!window)
        return nullptr;
    if (auto *hub = window->findChild<StatusHub *>(QString(), Qt::FindDirectChildrenOnly))
        return hub;
    return new StatusHub(window);
}

QList<BusyNote *> StatusHub::Notes() const
{
    QList<BusyNote *> notes;
    for (const auto &note : m_notes) {
        if (note)
            notes.append(note);
    }
    return notes;
}

std::optional<QString> StatusHub::Doing() const
{
    for (auto it = m_notes.crbegin(); it != m_notes.crend(); ++it) {
        if (*it && !IsBlank((*it)->Text()))
            return (*it)->Text();
    }
    return std::nullopt;
}

void StatusHub::Start(BusyNote *note)
{
    m_notes.removeAll(note);
    m_notes.append(note);
    Raise();
}

void StatusHub::Stop(BusyNote *note)
{
    if (m_notes.removeAll(note) > 0)
        Raise();
}

void StatusHub::Say(QObject *owner, const std::optional<QString> &text)
{
    if (!IsBlank(text)) {
        m_message = text;
        m_messageOwner = owner;
    } else if (owner == m_messageOwner) {
        m_message.reset();
        m_messageOwner = nullptr;
    }
    Raise();
}

void StatusHub::Raise()
{
    emit changed();
}

void StatusHub::SetHasBar()
{
    m_hasBar = true;
}

void StatusHub::ChangeShowing(int step)
{
    const int sum = m_showing + step;
    auto *window = qobject_cast<QWindow *>(m_window);
    if (sum <= 0) {
        m_showing = 0;
        if (window)
            window->unsetCursor();
    } else {
        m_showing = sum;
        // The arrow with a busy sign: work goes on and the window still answers.
        if (window)
            window->setCursor(Qt::BusyCursor);
    }
}

QVariant StatusHub::DoingValue() const
{
    const auto doing = Doing();
    return doing ? QVariant(*doing) : QVariant::fromValue(nullptr);
}

QVariant StatusHub::MessageValue() const
{
    return m_message ? QVariant(*m_message) : QVariant::fromValue(nullptr);
}

BusyNote::BusyNote(QObject *parent) : QObject(parent)
{
}

BusyNote::~BusyNote()
{
    m_shown = false;
    Count();
}

void BusyNote::SetText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
    if (m_hub)
        m_hub->Raise();
}

void BusyNote::SetShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit shownChanged();
    Count();
}

void BusyNote::SetWindow(QObject *window)
{
    if (m_window == window)
        return;
    disconnect(m_windowGone);
    m_window = window;
    if (window)
        m_windowGone = connect(window, &QObject::destroyed, this, [this] { SetWindow(nullptr); });
    emit windowChanged();
    Count();
}

void BusyNote::Count()
{
    QObject *target = (m_window && m_shown) ? m_window.data() : nullptr;
    if (target == m_countedOn)
        return;
    if (m_countedOn) {
        if (m_hub) {
            m_hub->ChangeShowing(-1);
            disconnect(m_hubConnection);
            m_hub->Stop(this);
        }
        m_hub = nullptr;
    }
    m_countedOn = target;
    if (!target)
        return;
    m_hub = StatusHub::Of(target);
    m_hub->ChangeShowing(+1);
    m_hubConnection = connect(m_hub, &StatusHub::changed, this, &BusyNote::OnHubChanged);
    m_hub->Start(this);
}

void BusyNote::OnHubChanged()
{
    if (m_hub && m_hub->HasBar() && !m_hidesBody) {
        m_hidesBody = true;
        emit hidesBodyChanged();
    }
}

StatusNote::StatusNote(QObject *parent) : QObject(parent)
{
}

StatusNote::~StatusNote()
{
    Detach();
}

void StatusNote::SetText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
    if (m_hub)
        m_hub->Say(this, m_text);
    Place();
}

void StatusNote::SetWindow(QObject *window)
{
    if (m_window == window)
        return;
    Detach();
    m_window = window;
    emit windowChanged();
    if (window) {
        connect(window, &QObject::destroyed, this, [this] {
            m_window = nullptr;
            m_hub = nullptr;
            emit windowChanged();
            Place();
        });
        m_hub = StatusHub::Of(window);
        m_hubConnection = connect(m_hub, &StatusHub::changed, this, &StatusNote::Place);
        m_hub->Say(this, m_text);
    }
    Place();
}

void StatusNote::Detach()
{
    if (m_window)
        disconnect(m_window, &QObject::destroyed, this, nullptr);
    if (!m_hub)
        return;
    disconnect(m_hubConnection);
    auto *hub = m_hub.data();
    m_hub = nullptr;
    // Say raises the hub's change, so the bar picks up the cleared message.
    hub->Say(this, std::nullopt);
}

void StatusNote::Place()
{
    const bool inPlace = !StatusHub::IsBlank(m_text) && (!m_hub || !m_hub->HasBar());
    if (m_showsInPlace == inPlace)
        return;
    m_showsInPlace = inPlace;
    emit showsInPlaceChanged();
}

StatusBarModel::StatusBarModel(QObject *parent) : QObject(parent)
{
}

void StatusBarModel::SetWindow(QObject *window)
{
    if (m_window == window)
        return;
    if (m_hub)
        disconnect(m_hubConnection);
    m_hub = nullptr;
    m_window = window;
    emit windowChanged();
    if (window) {
        m_hub = StatusHub::Of(window);
        m_hubConnection = connect(m_hub, &StatusHub::changed, this, &StatusBarModel::changed);
        m_hub->SetHasBar();
        // Every note of the window hides its own display now.
        m_hub->Raise();
    }
    emit changed();
}

bool StatusBarModel::Busy() const
{
    return m_hub && !m_hub->Notes().isEmpty();
}

QString StatusBarModel::DoingText() const
{
    if (!Busy())
        return QString();
    return m_hub->Doing().value_or(QStringLiteral("Working..."));
}

QString StatusBarModel::MessageText() const
{
    return m_hub ? m_hub->Message().value_or(QString()) : QString();
}

} // namespace Tarnwick::Desktop
