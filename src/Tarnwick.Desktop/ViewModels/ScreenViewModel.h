#pragma once

#include <QCoro/QCoroTask>

#include "LoadGeneration.h"
#include "ViewModelBase.h"

#include "Tarnwick.Desktop/Services/ErrorText.h"

#include "Tarnwick.Core/Errors.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace Tarnwick::Desktop {

class AccountViewModel;
class ScreenViewModel;

// What a load's fetch may ask between its steps: whether the load still matters. A fetch of more
// than one request stops after a step once a newer load or a clear has taken over.
class LoadTicket
{
public:
    LoadTicket(const ScreenViewModel *screen, int generation) : m_screen(screen), m_generation(generation) {}

    bool IsCurrent() const;
    // Ends the load here, silently, once it no longer matters.
    void ThrowIfSuperseded() const;

private:
    QPointer<const ScreenViewModel> m_screen;
    int m_generation;
};

// A screen's busy flag, error and status line, under the names its view binds: `isBusy` (the list
// screens call it `isLoading`), `error` and `status`, each null when there is none. Its loads go
// through `Load`, so every screen loads the same way.
//
// The base is named in full: the QML type registrar finds a base class only by its full name,
// and without it the views' lint no longer knows a screen is a QObject.
class ScreenViewModel : public Tarnwick::Desktop::ViewModelBase
{
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool isLoading READ IsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QVariant error READ ErrorValue NOTIFY errorChanged)
    Q_PROPERTY(QVariant status READ StatusValue NOTIFY statusChanged)

public:
    explicit ScreenViewModel(QObject *parent = nullptr) : ViewModelBase(parent) {}

    bool IsBusy() const { return m_isBusy; }
    bool IsLoading() const { return m_isBusy; }
    const std::optional<QString> &Error() const { return m_error; }
    const std::optional<QString> &Status() const { return m_status; }

    // Whether no load or clear has started since the load of this generation.
    bool IsCurrentLoad(int generation) const { return m_generation.Is(generation); }

signals:
    void isBusyChanged();
    void errorChanged();
    void statusChanged();

protected:
    enum class ErrorOnLoad
    {
        // A load starts with no error shown.
        Clear,
        // The error of the work that started the load stays until the load's own failure.
        Keep,
    };

    void SetIsBusy(bool busy) { SetProperty(m_isBusy, busy, &ScreenViewModel::isBusyChanged); }
    void SetError(std::optional<QString> error)
    {
        SetProperty(m_error, std::move(error), &ScreenViewModel::errorChanged);
    }
    void SetStatus(std::optional<QString> status)
    {
        SetProperty(m_status, std::move(status), &ScreenViewModel::statusChanged);
    }

    // Voids every load under way, which then applies nothing and leaves busy alone: the caller
    // sets it. Answers the new generation.
    int SupersedeLoads() { return m_generation.Next(); }

    // Another account may sign in next: every load under way applies nothing, work of the screen
    // started before (a copy, a roll back) shows nothing of its end, and the error, the status and
    // the busy flag go. The screen forgets its own rows and texts besides.
    void ClearScreen();
    // Moves on at every clear: work that finds it moved since it started belongs to what is gone.
    int ClearCount() const { return m_clears; }
    // Runs `clear` whenever the account signs out or another takes its place, for as long as this
    // screen lives.
    void ClearWhenSignedOut(const AccountViewModel &account, std::function<void()> clear);
    // The generation of the newest load (or clear).
    int LoadGenerationValue() const { return m_generation.Value(); }

    // One load of the screen. Numbers it before anything else, sets busy and (unless told to keep
    // it) clears the error, then awaits `fetch()` (or `fetch(ticket)`). Only while this screen
    // lives and no newer load or clear has come since does anything land: the result goes to
    // `apply`, a failure (of the fetch or of `apply`) to `error`, and busy ends. A cancellation
    // ends silently. Never fails; answers whether `apply` ran to its end.
    //
    // `apply` takes the result, or the result and the load's ticket. An `apply` that answers a
    // task is awaited: one that makes its rows over several turns asks the ticket between them,
    // and ends a load superseded meanwhile with `ThrowIfSuperseded`, as a fetch does.
    //
    // The fetch runs inside this load, after this screen may have gone: it keeps what it needs
    // by value (the services hub outlives every screen). `apply` runs only while the screen lives.
    template<typename Fetch, typename Apply>
    QCoro::Task<bool> Load(Fetch fetch, Apply apply, ErrorOnLoad errorOnLoad = ErrorOnLoad::Clear)
    {
        const int generation = m_generation.Next();
        const LoadTicket ticket(this, generation);
        SetIsBusy(true);
        if (errorOnLoad == ErrorOnLoad::Clear)
            SetError(std::nullopt);
        bool applied = false;
        try {
            if constexpr (std::is_invocable_v<Fetch &, const LoadTicket &>) {
                auto result = co_await fetch(ticket);
                QCoro::Task<bool> applying = ApplyIfCurrent(apply, std::move(result), ticket);
                applied = co_await std::move(applying);
            } else {
                auto result = co_await fetch();
                QCoro::Task<bool> applying = ApplyIfCurrent(apply, std::move(result), ticket);
                applied = co_await std::move(applying);
            }
        } catch (const Core::OperationCanceled &) {
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            // A superseded load's failure is not even logged: it is no longer anybody's.
            if (ticket.IsCurrent())
                SetError(ErrorText::Short(failure));
        }
        // The ticket has checked that this screen still lives.
        if (ticket.IsCurrent())
            SetIsBusy(false);
        co_return applied;
    }

private:
    // Hands a load's result to `apply` while the load is current; answers whether it did. `apply`
    // lives in the load's frame, which awaits this.
    template<typename Apply, typename Result>
    static QCoro::Task<bool> ApplyIfCurrent(Apply &apply, Result result, LoadTicket ticket)
    {
        if (!ticket.IsCurrent())
            co_return false;
        if constexpr (std::is_invocable_v<Apply &, Result &&, const LoadTicket &>) {
            using Answer = std::invoke_result_t<Apply &, Result &&, const LoadTicket &>;
            if constexpr (std::is_void_v<Answer>) {
                apply(std::move(result), ticket);
            } else {
                Answer applying = apply(std::move(result), ticket);
                co_await std::move(applying);
            }
        } else {
            apply(std::move(result));
        }
        co_return true;
    }

    QVariant ErrorValue() const { return NullableText(m_error); }
    QVariant StatusValue() const { return NullableText(m_status); }

    bool m_isBusy = false;
    std::optional<QString> m_error;
    std::optional<QString> m_status;
    LoadGeneration m_generation;
    int m_clears = 0;
};

} // namespace Tarnwick::Desktop
