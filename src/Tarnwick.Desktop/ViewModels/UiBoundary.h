#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace Tarnwick::Desktop {

// Where a failure that escaped our own code on the UI thread goes: commands, guarded
// connections and the application's event backstop all end here. A failure must never unwind
// into Qt's event loop. The crash handling installs the handler; until then a failure is
// written to the diagnostics log. A cancellation is never reported.
class UiBoundary
{
public:
    using Handler = std::function<void(std::exception_ptr failure)>;

    static void SetHandler(Handler handler);
    static void Report(std::exception_ptr failure);

    // Wraps a callable so that whatever it throws is reported instead of escaping. The wrapper
    // takes any arguments and passes them on only when the callable wants them.
    template<typename F>
    static auto Guard(F callable)
    {
        // The explicit return type and the constraint let Qt count the signal's arguments
        // without instantiating the body.
        return [callable = std::move(callable)](
                   auto &&...args) mutable -> void requires(std::is_invocable_v<F &, decltype(args)...> ||
                                                            std::is_invocable_v<F &>)
        {
            try {
                if constexpr (std::is_invocable_v<F &, decltype(args)...>)
                    callable(std::forward<decltype(args)>(args)...);
                else
                    callable();
            } catch (...) {
                Report(std::current_exception());
            }
        };
    }
};

// QObject::connect for our own handlers: a failure in the handler goes to the crash handling.
template<typename Sender, typename Signal, typename F>
QMetaObject::Connection GuardedConnect(const Sender *sender, Signal signal, const QObject *context, F handler)
{
    return QObject::connect(sender, signal, context, UiBoundary::Guard(std::move(handler)));
}

} // namespace Tarnwick::Desktop
