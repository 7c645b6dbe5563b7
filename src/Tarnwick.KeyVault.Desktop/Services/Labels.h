#pragma once

#include "Tarnwick.Vault/VaultRecords.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace Tarnwick::KeyVault::Desktop {

// The display rules several screens share, so that a value cell, an audit operation or a moment
// reads the same everywhere.
class Labels
{
public:
    // "A" to "Z" for the groups 0 to 25, then "#" and the group plus one; "-" missing, "off"
    // disabled, "?" unreadable. Equal letters in a row mean equal values, nothing more.
    static QString Cell(const Vault::ValueCell &cell);
    // The three texts of a cell without a comparable value, which screens show muted.
    static bool IsMarker(const std::optional<QString> &text);
    // The word for an audit operation name (any case); another name comes back unchanged.
    static QString Operation(const QString &operation);
    // Local "yyyy-MM-dd HH:mm"; none gives the empty text.
    static QString When(const std::optional<QDateTime> &moment);
    // Local "yyyy-MM-dd"; none gives the empty text.
    static QString Date(const std::optional<QDateTime> &moment);
};

} // namespace Tarnwick::KeyVault::Desktop
