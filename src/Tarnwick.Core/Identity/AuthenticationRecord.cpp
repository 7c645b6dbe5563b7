#include "AuthenticationRecord.h"

#include "Tarnwick.Core/Text/JsonMembers.h"

#include <nlohmann/json.hpp>

namespace Tarnwick::Core {

using Text::MemberText;

QByteArray AuthenticationRecord::Serialize() const
{
    const nlohmann::ordered_json json = {
        {"username", Username.toStdString()},           {"authority", Authority.toStdString()},
        {"homeAccountId", HomeAccountId.toStdString()}, {"tenantId", TenantId.toStdString()},
        {"clientId", ClientId.toStdString()},           {"version", Version.toStdString()},
    };
    return QByteArray::fromStdString(json.dump());
}

std::optional<AuthenticationRecord> AuthenticationRecord::Deserialize(const QByteArray &json)
{
    const auto document = nlohmann::json::parse(json.constBegin(), json.constEnd(), nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;
    AuthenticationRecord record;
    const auto username = MemberText(document, "username");
    const auto homeAccountId = MemberText(document, "homeAccountId");
    const auto clientId = MemberText(document, "clientId");
    if (!username || username->isEmpty() || !homeAccountId || homeAccountId->isEmpty() || !clientId ||
        clientId->isEmpty())
        return std::nullopt;
    record.Username = *username;
    record.HomeAccountId = *homeAccountId;
    record.ClientId = *clientId;
    record.Authority = MemberText(document, "authority").value_or(QString());
    record.TenantId = MemberText(document, "tenantId").value_or(QString());
    record.Version = MemberText(document, "version").value_or(QStringLiteral("1.0"));
    return record;
}

} // namespace Tarnwick::Core
