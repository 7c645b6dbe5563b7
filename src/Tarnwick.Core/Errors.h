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
