#pragma once

#include "Tarnwick.KeyVault.Desktop/Services/IKeyVaultWindows.h"

#include "Tarnwick.Desktop/Services/IDialogService.h"

#include "Tarnwick.Core/Graph/ProfilePhotoService.h"

namespace Tarnwick::Testing {

// Stand-ins for the parts of the hub that a test or benchmark does not exercise.

class NoPhotos final : public Core::IProfilePhotoService
{
public:
    QCoro::Task<std::optional<QByteArray>> GetMyPhotoAsync(std::shared_ptr<Core::TokenCredential>, std::optional<QString>,
                                                           std::stop_token) override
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

} // namespace Tarnwick::Testing
