#pragma once

#include <QString>

namespace Tarnwick::Core {

// How the user signs in: the browser with its saved sign-in, or the sign-in held by az login.
enum class SignInMode
{
    Browser = 0,
    AzureCli = 1,
};

// Who is signed in through the browser, as the saved sign-in says.
struct SignInAccount
{
    QString UserName;
    QString TenantId; // may be empty

    bool operator==(const SignInAccount &) const = default;

    // "SignInAccount { UserName = <name>, TenantId = <tenant> }"
    QString ToString() const
    {
        return QStringLiteral("SignInAccount { UserName = ") + UserName + QStringLiteral(", TenantId = ") + TenantId +
               QStringLiteral(" }");
    }
};

} // namespace Tarnwick::Core
