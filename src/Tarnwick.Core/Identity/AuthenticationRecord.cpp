#include "AuthenticationRecord.h"

#include <nlohmann/json.hpp>

namespace Tarnwick::Core {

namespace {

std::optional<QString> Text(const nlohmann::json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

QByteArray AuthenticationRecord::Serialize() const
{
    const nlohmann::ordered_json json = {
        {"username", Username.toStdString()},     {"authority", Authority.toStdString()},
        {"homeAccountId", HomeAccountId.toStdString()}, {"tenantId", TenantId.toStdString()},
        {"clientId", ClientId.toStdString()},     {"version", Version.toStdString()},
    };
    return QByteArray::fromStdString(json.dump());
}

std::optional<AuthenticationRecord> AuthenticationRecord::Deserialize(const QByteArray &json)
{
    const auto document = nlohmann::json::parse(json.constBegin(), json.constEnd(), nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;
    AuthenticationRecord record;
    const auto username = Text(document, "username");
    const auto homeAccountId = Text(document, "homeAccountId");
    const auto clientId = Text(document, "clientId");
    if (!username || username->isEmpty() || !homeAccountId || homeAccountId->isEmpty() || !clientId
        || clientId->isEmpty())
        return std::nullopt;
    record.Username = *username;
    record.HomeAccountId = *homeAccountId;
    record.ClientId = *clientId;
    record.Authority = Text(document, "authority").value_or(QString());
    record.TenantId = Text(document, "tenantId").value_or(QString());
    record.Version = Text(document, "version").value_or(QStringLiteral("1.0"));
    return record;
}

} // namespace Tarnwick::Core
