#pragma once

#include <QString>

namespace Tarnwick::Vault {

// Makes passwords for new secrets from the platform's secure random generator. Stateless, so
// any thread may call it; it keeps and logs nothing of what it makes.
class SecretGenerator
{
public:
    static constexpr int MinimumLength = 8;
    static constexpr int MaximumLength = 256;
    static constexpr int MaximumTries = 1000;

    static inline const QString Upper = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    static inline const QString Lower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    static inline const QString Digits = QStringLiteral("0123456789");
    // Printable ASCII punctuation without the quotes, the backslash and the backtick, which
    // break too many shells and configuration formats.
    static inline const QString Symbols = QStringLiteral("!#$%&()*+,-./:;<=>?@[]^_{|}~");

    // Fails with std::out_of_range for a length outside 8 to 256, and with Core::Error when no
    // candidate of MaximumTries holds every class in use (or the random generator fails).
    static QString Generate(int length, bool withSymbols);
};

} // namespace Tarnwick::Vault
