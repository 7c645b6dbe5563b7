#pragma once

#include "Tarnwick.KeyVault.Desktop/Services/IKeyVaultWindows.h"

#include "Tarnwick.Desktop/Services/IDialogService.h"

#include "Tarnwick.Core/Graph/ProfilePhotoService.h"
#include "Tarnwick.Core/Identity/ISignInService.h"

#include "support/StubCredential.h"

namespace Tarnwick::Testing {

// Stand-ins for the parts of the hub that a test or benchmark does not exercise.

class NoPhotos final : public Core::IProfilePhotoService
{
public:
    QCoro::Task<std::optional<QByteArray>> GetMyPhotoAsync(std::shared_ptr<Core::TokenCredential>,
                                                           std::optional<QString>, std::stop_token) override
    {
        co_return std::nullopt;
    }
};

class NoDialogs final : public Desktop::IDialogService
{
public:
    QCoro::Task<bool> ConfirmAsync(QString, std::optional<QString>) override { co_return false; }
};

class NoWindows final : public KeyVault::Desktop::IKeyVaultWindows
{
public:
    QQuickWindow *ShowModeless(const QString &, QObject *) override { return nullptr; }
    QCoro::Task<void> ShowModalAsync(QString, QObject *) override { co_return; }
};

// Signed in as Ada from the start, with a stub credential.
class SignedIn final : public Core::ISignInService
{
public:
    QCoro::Task<std::shared_ptr<Core::TokenCredential>> GetCredentialAsync(Core::SignInMode, std::stop_token) override
    {
        co_return std::make_shared<StubCredential>();
    }
    QCoro::Task<Core::SignInAccount> SignInAsync(std::stop_token) override { co_return Account(); }
    QCoro::Task<std::optional<Core::SignInAccount>> GetAccountAsync(std::stop_token) override
    {
        std::optional<Core::SignInAccount> account = Account();
        co_return account;
    }
    bool SignOut() override { return false; }
    static Core::SignInAccount Account() { return {QStringLiteral("ada@contoso.example"), QStringLiteral("tenant-a")}; }
};

} // namespace Tarnwick::Testing
