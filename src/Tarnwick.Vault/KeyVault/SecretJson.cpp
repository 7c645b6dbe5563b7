#include "SecretJson.h"

#include "Tarnwick.Core/Text/JsonMembers.h"

#include <openssl/crypto.h>

#include <QTimeZone>

#include <cmath>
#include <cstdint>
#include <limits>

namespace Tarnwick::Vault::SecretJson {

namespace {

using Core::Text::MemberText;

std::optional<QDateTime> Time(const nlohmann::json &object, const char *name)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number())
        return std::nullopt;
    // Converting a number beyond 64 bits is undefined (a float) or wraps into the past (an
    // unsigned one): such a number is no time at all.
    qint64 seconds = 0;
    if (found->is_number_float()) {
        const double value = found->get<double>();
        if (!(std::fabs(value) < 1e15))
            return std::nullopt;
        seconds = static_cast<qint64>(value);
    } else if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        seconds = static_cast<qint64>(value);
    } else {
        seconds = found->get<qint64>();
    }
    const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    if (!at.isValid())
        return std::nullopt;
    return at;
}

// Name and version from ".../secrets/<name>/<version>" or ".../deletedsecrets/<name>".
void ReadId(const QUrl &id, SecretProperties &properties)
{
    const QStringList segments = id.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.size() >= 2)
        properties.Name = segments.at(1);
    if (segments.size() >= 3)
        properties.Version = segments.at(2);
}

} // namespace

SecretProperties Properties(const nlohmann::json &item)
{
    SecretProperties properties;
    if (const auto id = MemberText(item, "id")) {
        properties.Id = QUrl(*id);
        ReadId(properties.Id, properties);
    }
    properties.ContentType = MemberText(item, "contentType");
    if (item.is_object()) {
        const auto managed = item.find("managed");
        properties.Managed = managed != item.end() && managed->is_boolean() && managed->get<bool>();
        const auto attributes = item.find("attributes");
        if (attributes != item.end() && attributes->is_object()) {
            const auto enabled = attributes->find("enabled");
            if (enabled != attributes->end() && enabled->is_boolean())
                properties.Enabled = enabled->get<bool>();
            properties.CreatedOn = Time(*attributes, "created");
            properties.UpdatedOn = Time(*attributes, "updated");
            properties.ExpiresOn = Time(*attributes, "exp");
            properties.NotBefore = Time(*attributes, "nbf");
        }
    }
    return properties;
}

KeyVaultSecret Secret(nlohmann::json &bundle)
{
    KeyVaultSecret secret;
    secret.Properties = Properties(bundle);
    if (bundle.is_object()) {
        const auto value = bundle.find("value");
        if (value != bundle.end() && value->is_string()) {
            auto &text = value->get_ref<std::string &>();
            secret.Value = QString::fromStdString(text);
            Cleanse(text);
        }
    }
    return secret;
}

DeletedSecret Deleted(const nlohmann::json &item)
{
    DeletedSecret deleted;
    deleted.Properties = Properties(item);
    deleted.RecoveryId = MemberText(item, "recoveryId").value_or(QString());
    deleted.DeletedOn = Time(item, "deletedDate");
    deleted.ScheduledPurgeDate = Time(item, "scheduledPurgeDate");
    return deleted;
}

QByteArray SetBody(const QString &value, const std::optional<QString> &contentType)
{
    nlohmann::json body = nlohmann::json::object();
    std::string text = value.toStdString();
    body["value"] = text;
    Cleanse(text);
    if (contentType)
        body["contentType"] = contentType->toStdString();
    std::string dumped = body.dump();
    Cleanse(body["value"].get_ref<std::string &>());
    QByteArray bytes(dumped.data(), static_cast<qsizetype>(dumped.size()));
    Cleanse(dumped);
    return bytes;
}

ServiceError Error(const QByteArray &body)
{
    ServiceError error;
    const auto document = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (!document.is_object())
        return error;
    const auto found = document.find("error");
    if (found == document.end() || !found->is_object())
        return error;
    error.Code = MemberText(*found, "code").value_or(QString());
    error.Message = MemberText(*found, "message").value_or(QString());
    const auto inner = found->find("innererror");
    if (inner != found->end() && inner->is_object())
        error.InnerCode = MemberText(*inner, "code").value_or(QString());
    return error;
}

void Cleanse(QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    // data() detaches a shared buffer: then only our copy is wiped, which is the most we can do.
    OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

void Cleanse(std::string &text)
{
    if (!text.empty())
        OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

} // namespace Tarnwick::Vault::SecretJson
