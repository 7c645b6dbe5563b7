#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

namespace Tarnwick::Desktop {

// A text that may be absent reaches QML as null, so a view can tell "none" from an empty text.
inline QVariant NullableText(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant::fromValue(nullptr);
}

// The base of every view model. A property announces itself twice: through its own NOTIFY
// signal (what QML bindings follow) and through `propertyChanged` with the property's name
// (what the reactions between view models compare). Nothing is announced when the value is
// unchanged, so reactions never run for a no-op write.
class ViewModelBase : public QObject
{
    Q_OBJECT

public:
    explicit ViewModelBase(QObject *parent = nullptr) : QObject(parent) {}

signals:
    // The name is the property's QML name, for example "isSignedIn".
    void propertyChanged(const QString &name);

protected:
    // Stores the value and announces the property whose NOTIFY signal is `notify`; answers
    // whether the value changed.
    template<typename Owner, typename T, typename U>
    bool SetProperty(T &field, U &&value, void (Owner::*notify)())
    {
        if (field == value)
            return false;
        field = std::forward<U>(value);
        Announce(notify);
        return true;
    }

    // Announces a change without storing anything: for computed properties.
    template<typename Owner>
    void Announce(void (Owner::*notify)())
    {
        (static_cast<Owner *>(this)->*notify)();
        AnnounceNames(QMetaMethod::fromSignal(notify));
    }

private:
    void AnnounceNames(const QMetaMethod &signal);
};

} // namespace Tarnwick::Desktop
