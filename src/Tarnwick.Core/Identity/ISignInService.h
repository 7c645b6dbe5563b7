#pragma once

#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Identity/TokenCredential.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>

namespace Tarnwick::Core {

// How the user signs in: the browser with the saved sign-in record, or the Azure command-line
// tool's own sign-in.
enum class SignInMode
{
    Browser = 0,
    AzureCli = 1,
};

// Who is signed in, as the saved sign-in record tells it. TenantId may be empty.
struct SignInAccount
{
    QString UserName;
    QString TenantId;

    bool operator==(const SignInAccount &) const = default;

    QString ToString() const
    {
        return QStringLiteral("SignInAccount { UserName = ") + UserName + QStringLiteral(", TenantId = ") + TenantId
            + QStringLiteral(" }");
    }
};

// A credential was asked for in browser mode with no saved sign-in.
class SignInRequiredException : public Error
{
public:
    SignInRequiredException() : Error(QStringLiteral("Sign in to Tarnwick first.")) {}
};

// The one place that knows how the user signs in.
class ISignInService
{
public:
    virtual ~ISignInService() = default;

    // A credential for the mode, which logs every token it gets. Browser mode without a saved
    // sign-in fails with SignInRequiredException and never opens the browser by itself.
    virtual QCoro::Task<std::shared_ptr<TokenCredential>> GetCredentialAsync(SignInMode mode, std::stop_token stop) = 0;

    // The interactive browser sign-in; saves the sign-in record and answers who signed in.
    virtual QCoro::Task<SignInAccount> SignInAsync(std::stop_token stop) = 0;

    // Who the saved sign-in record names, or none; prompts nothing, asks for no token.
    virtual QCoro::Task<std::optional<SignInAccount>> GetAccountAsync(std::stop_token stop) = 0;

    // Deletes the saved sign-in record; true when there was one.
    virtual bool SignOut() = 0;
};

} // namespace Tarnwick::Core
