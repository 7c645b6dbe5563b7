#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Tarnwick::Core {

// Who signed in through the browser, as kept in account.json. Holds no token and no secret:
// the refresh token it leads to lives in the system's secure store.
struct AuthenticationRecord
{
    QString Username;
    QString Authority;     // the sign-in host, for example "login.microsoftonline.com"
    QString HomeAccountId; // "<object id>.<home tenant id>"
    QString TenantId;
    QString ClientId;
    QString Version = QStringLiteral("1.0");

    bool operator==(const AuthenticationRecord &) const = default;

    // The JSON object {"username", "authority", "homeAccountId", "tenantId", "clientId", "version"}.
    QByteArray Serialize() const;

    // None for anything that is not a usable record: malformed JSON, a document that is not an
    // object, or a missing or empty user name, account id or client id.
    static std::optional<AuthenticationRecord> Deserialize(const QByteArray &json);
};

} // namespace Tarnwick::Core
