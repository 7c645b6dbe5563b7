#pragma once

#include "Tarnwick.Core/Identity/TokenCredential.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>

namespace Tarnwick::Core {

// The signed-in user's photo from Microsoft Graph.
class IProfilePhotoService
{
public:
    virtual ~IProfilePhotoService() = default;

    // The photo's bytes as Graph sends them (an image file), or none: no photo, a refusal, a
    // failure and an oversized answer all mean none. Only the caller's cancellation fails the
    // call (with OperationCanceled).
    virtual QCoro::Task<std::optional<QByteArray>> GetMyPhotoAsync(std::shared_ptr<TokenCredential> credential,
                                                                   std::optional<QString> tenantId,
                                                                   std::stop_token stop) = 0;
};

} // namespace Tarnwick::Core
