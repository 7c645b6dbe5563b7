#pragma once

#include "Tarnwick.Core/Errors.h"

#include <QString>

#include <exception>
#include <optional>

namespace Tarnwick::Core {

// The one failure by which the secret store and the sign-in's token cache say that the system's
// protected store cannot be reached (or holds something it cannot read). The failure that caused
// it is nested.
class SecureStoreUnavailableException : public NestedError
{
public:
    static constexpr const char *Text =
        "Tarnwick keeps your sign-in in the system's secure store, and it cannot be reached. On Linux, install "
        "and unlock a keyring such as gnome-keyring (libsecret), or use your az login instead: turn on Use az "
        "login in Settings.";

    // Inside a handler the failure being handled becomes the inner one.
    SecureStoreUnavailableException() : NestedError(std::string(Text)) {}

    explicit SecureStoreUnavailableException(const std::exception_ptr &inner) : NestedError(std::string(Text), inner) {}
};

// Small secrets of the user (the assistant's provider keys), kept as one map from text keys to
// text values in the system's protected store and nowhere else. Keys compare exactly.
class ISecretStore
{
public:
    virtual ~ISecretStore() = default;

    // The value kept under the key, or none (also when the store cannot be reached or read).
    virtual std::optional<QString> Get(const QString &key) = 0;

    // Keeps the value under the key, replacing any value there. Fails with
    // SecureStoreUnavailableException when the store cannot be reached, read or written.
    virtual void Set(const QString &key, const QString &value) = 0;

    // True when the key was there and the map without it has been written back; false when it was
    // not there or any failure happened.
    virtual bool Remove(const QString &key) = 0;
};

} // namespace Tarnwick::Core
