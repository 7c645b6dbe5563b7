#pragma once

#include "VaultRecords.h"

#include <QDateTime>

#include <optional>

namespace Tarnwick::Vault {

// The attention rule of a listed secret. Days are exact 24-hour days, so neither leap years nor
// the local time zone move the thresholds.
class SecretAge
{
public:
    static constexpr qint64 ExpiresSoonDays = 30;
    static constexpr qint64 StaleDays = 365;

    static SecretAttention Classify(const std::optional<QDateTime> &updatedOn,
                                    const std::optional<QDateTime> &expiresOn, const QDateTime &now);
};

} // namespace Tarnwick::Vault
