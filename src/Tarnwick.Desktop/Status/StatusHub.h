#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace Tarnwick::Desktop {

class BusyNote;

// The meeting point of one window's busy notes, status notes and status bar. One hub per
// top-level window, made on first use as a child of the window, so it goes with it.
class StatusHub : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Found through StatusHub.Of.")
    Q_PROPERTY(bool hasBar READ HasBar NOTIFY changed)
    Q_PROPERTY(int showing READ Showing NOTIFY changed)
    Q_PROPERTY(QVariant doing READ DoingValue NOTIFY changed)
    Q_PROPERTY(QVariant message READ MessageValue NOTIFY changed)

public:
    // The window's hub; none for no window.
    static StatusHub *Of(QObject *window);

    // The busy notes that show, the most recently started last.
    QList<BusyNote *> Notes() const;
    QObject *MessageOwner() const { return m_messageOwner; }
    const std::optional<QString> &Message() const { return m_message; }
    bool HasBar() const { return m_hasBar; }
    // The text of the last showing note whose text is not blank.
    std::optional<QString> Doing() const;

    // Moves the note to the end of Notes.
    void Start(BusyNote *note);
    // Takes the note out of Notes; announces a change only when it was there.
    void Stop(BusyNote *note);
    // A text that is not blank becomes the message with its owner; a blank one clears the
    // message only for the owner that set it.
    void Say(QObject *owner, const std::optional<QString> &text);
    void Raise();
    void SetHasBar();

    // How many busy notes show in the window. While any does, a QWindow shows the busy pointer.
    int Showing() const { return m_showing; }
    void ChangeShowing(int step);

    static bool IsBlank(const std::optional<QString> &text) { return !text || text->trimmed().isEmpty(); }

signals:
    void changed();

private:
    explicit StatusHub(QObject *window);
    QVariant DoingValue() const;
    QVariant MessageValue() const;

    QObject *m_window;
    QList<QPointer<BusyNote>> m_notes;
    QPointer<QObject> m_messageOwner;
    std::optional<QString> m_message;
    bool m_hasBar = false;
    int m_showing = 0;
};

// The counting side of the in-place busy control. The view sets `window` to its top-level
// window while it is in one and `shown` to its own visibility; while both hold, the note
// counts as busy on that window.
class BusyNote : public QObject
{
    Q_OBJECT
    // The visible control BusyNote.qml keeps the plain name.
    QML_NAMED_ELEMENT(BusyNoteState)
    Q_PROPERTY(QString text READ Text WRITE SetText NOTIFY textChanged)
    Q_PROPERTY(bool shown READ Shown WRITE SetShown NOTIFY shownChanged)
    Q_PROPERTY(QObject *window READ Window WRITE SetWindow NOTIFY windowChanged)
    Q_PROPERTY(bool hidesBody READ HidesBody NOTIFY hidesBodyChanged)
    Q_PROPERTY(bool noteVisible READ NoteVisible NOTIFY textChanged)

public:
    explicit BusyNote(QObject *parent = nullptr);
    ~BusyNote() override;

    QString Text() const { return m_text; }
    void SetText(const QString &text);
    bool Shown() const { return m_shown; }
    void SetShown(bool shown);
    QObject *Window() const { return m_window; }
    void SetWindow(QObject *window);

    // Once the window has a status bar the note gives up its own body for good: the bar shows
    // its text.
    bool HidesBody() const { return m_hidesBody; }
    // Whether the note's own text line shows: only for a text that is not blank.
    bool NoteVisible() const { return !StatusHub::IsBlank(m_text); }

signals:
    void textChanged();
    void shownChanged();
    void windowChanged();
    void hidesBodyChanged();

private:
    void Count();
    void OnHubChanged();

    QString m_text;
    bool m_shown = true;
    QPointer<QObject> m_window;
    QPointer<QObject> m_countedOn;
    QPointer<StatusHub> m_hub;
    QMetaObject::Connection m_hubConnection;
    QMetaObject::Connection m_windowGone;
    bool m_hidesBody = false;
};

// The text side of the status message control: its text becomes its window's message.
class StatusNote : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(StatusNoteState)
    Q_PROPERTY(QString text READ Text WRITE SetText NOTIFY textChanged)
    Q_PROPERTY(QObject *window READ Window WRITE SetWindow NOTIFY windowChanged)
    Q_PROPERTY(bool showsInPlace READ ShowsInPlace NOTIFY showsInPlaceChanged)

public:
    explicit StatusNote(QObject *parent = nullptr);
    ~StatusNote() override;

    QString Text() const { return m_text; }
    void SetText(const QString &text);
    QObject *Window() const { return m_window; }
    void SetWindow(QObject *window);
    // Shown in place only for a text that is not blank, in a window without a status bar.
    bool ShowsInPlace() const { return m_showsInPlace; }

signals:
    void textChanged();
    void windowChanged();
    void showsInPlaceChanged();

private:
    void Detach();
    void Place();

    QString m_text;
    QPointer<QObject> m_window;
    QPointer<StatusHub> m_hub;
    QMetaObject::Connection m_hubConnection;
    bool m_showsInPlace = false;
};

// The view-model side of a window's status bar: placing it gives the window a bar for good.
class StatusBarModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *window READ Window WRITE SetWindow NOTIFY windowChanged)
    Q_PROPERTY(bool busy READ Busy NOTIFY changed)
    Q_PROPERTY(QString doingText READ DoingText NOTIFY changed)
    Q_PROPERTY(QString messageText READ MessageText NOTIFY changed)

public:
    explicit StatusBarModel(QObject *parent = nullptr);

    QObject *Window() const { return m_window; }
    void SetWindow(QObject *window);

    // A note shows.
    bool Busy() const;
    // The newest note's text, "Working..." when notes show but none has a text, else empty.
    QString DoingText() const;
    // The message (also the bar's tool tip), or empty.
    QString MessageText() const;

signals:
    void windowChanged();
    void changed();

private:
    QPointer<QObject> m_window;
    QPointer<StatusHub> m_hub;
    QMetaObject::Connection m_hubConnection;
};

} // namespace Tarnwick::Desktop
