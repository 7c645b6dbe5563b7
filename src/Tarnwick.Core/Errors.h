#pragma once

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

namespace Tarnwick::Core {

// Base of the failures this program raises itself: the message is a whole sentence meant
// for the user, kept as UTF-8 in what().
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()) {}
    explicit Error(const std::string &message) : std::runtime_error(message) {}

    QString Message() const { return QString::fromUtf8(what()); }

    // What a screen shows of the failure: the whole message, unless the failure knows a
    // shorter or better worded one.
    virtual QString ShortText() const { return Message(); }
};

// A failure of our own that keeps the failure that caused it as its nested exception, so that
// the diagnostics log shows it on its "Inner:" line. Made inside a handler without an explicit
// cause, the failure being handled becomes the inner one.
class NestedError : public Error, public std::nested_exception
{
public:
    explicit NestedError(const QString &message) : Error(message) {}
    explicit NestedError(const std::string &message) : Error(message) {}
    NestedError(const QString &message, const std::exception_ptr &inner)
        : Error(message), std::nested_exception(Capture(inner))
    {
    }
    NestedError(const std::string &message, const std::exception_ptr &inner)
        : Error(message), std::nested_exception(Capture(inner))
    {
    }

    std::exception_ptr Inner() const { return nested_ptr(); }

private:
    // std::nested_exception only captures the failure being handled, so make `inner` that failure.
    static std::nested_exception Capture(const std::exception_ptr &inner);
};

// The user's (or a caller's) cancellation. Ends an operation silently: nobody shows or logs it.
class OperationCanceled : public std::exception
{
public:
    const char *what() const noexcept override { return "The operation was canceled."; }
};

// A time limit of our own ran out. Distinct from a cancellation, which nobody reports.
class TimeoutException : public Error
{
public:
    using Error::Error;
};

// The message of any failure as a QString.
QString MessageOf(const std::exception &failure);

// The message of the failure currently being handled, or a fixed text for a non-standard one.
QString MessageOf(const std::exception_ptr &failure);

} // namespace Tarnwick::Core
