#include "SecretAge.h"

namespace Tarnwick::Vault {

namespace {
constexpr qint64 DayMs = 24LL * 60 * 60 * 1000;
}

SecretAttention SecretAge::Classify(const std::optional<QDateTime> &updatedOn,
                                    const std::optional<QDateTime> &expiresOn, const QDateTime &now)
{
    // Expiry is checked first: a secret about to expire matters more than an old one.
    if (expiresOn && expiresOn->isValid()) {
        if (now >= *expiresOn)
            return SecretAttention::Expired;
        if (now.addMSecs(ExpiresSoonDays * DayMs) >= *expiresOn)
            return SecretAttention::ExpiresSoon;
    }
    if (updatedOn && updatedOn->isValid() && now.addMSecs(-StaleDays * DayMs) >= *updatedOn)
        return SecretAttention::Stale;
    return SecretAttention::None;
}

} // namespace Tarnwick::Vault
