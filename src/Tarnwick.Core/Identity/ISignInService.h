#pragma once

#include "SignInAccount.h"
#include "TokenCredential.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stop_token>

namespace Tarnwick::Core {

class ISignInService
{
public:
    virtual ~ISignInService() = default;

    // Always a DiagnosticCredential. Browser mode without a saved sign-in (and prompting off)
    // fails with SignInRequiredException; az login mode fails only when a token is asked for.
    virtual QCoro::Task<std::shared_ptr<TokenCredential>> GetCredentialAsync(SignInMode mode, std::stop_token stop) = 0;

    // Opens the browser, waits for the user and saves the sign-in. The token ends the wait.
    virtual QCoro::Task<SignInAccount> SignInAsync(std::stop_token stop) = 0;

    // Who the saved sign-in names, or none. Prompts nothing and asks for no token.
    virtual QCoro::Task<std::optional<SignInAccount>> GetAccountAsync(std::stop_token stop) = 0;

    // True when a saved sign-in was there and has been deleted.
    virtual bool SignOut() = 0;
};

} // namespace Tarnwick::Core
