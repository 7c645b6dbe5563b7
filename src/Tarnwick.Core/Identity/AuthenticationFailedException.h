#pragma once

#include "Tarnwick.Core/Errors.h"

#include <exception>

namespace Tarnwick::Core {

// A sign-in or a token request that the sign-in service (or az login) refused or could not
// finish. The message is a sentence for the user and never holds a token.
class AuthenticationFailedException : public Error
{
public:
    using Error::Error;
};

// The saved sign-in can no longer give a token by itself: only a new interactive sign-in would,
// and a token request never opens the browser.
class AuthenticationRequiredException : public AuthenticationFailedException
{
public:
    static constexpr const char *Text =
        "Your saved sign-in has expired or needs to be confirmed again. Sign in to Tarnwick again with Sign in.";

    AuthenticationRequiredException() : AuthenticationFailedException(std::string(Text)) {}
};

// Browser mode was asked for a credential while nobody has signed in.
class SignInRequiredException : public Error
{
public:
    SignInRequiredException() : Error(std::string("Sign in to Tarnwick first.")) {}
};

// The persisted token cache could not be read or written. The store's own failure is nested.
class TokenCachePersistenceException : public NestedError
{
public:
    // Call inside a handler: the failure being handled becomes the inner one.
    TokenCachePersistenceException()
        : NestedError(std::string("The sign-in's token cache could not be kept in the system's secure store."))
    {
    }
};

} // namespace Tarnwick::Core
