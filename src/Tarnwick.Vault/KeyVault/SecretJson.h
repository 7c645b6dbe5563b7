#pragma once

#include "ISecretClient.h"

#include <nlohmann/json.hpp>

#include <QByteArray>

#include <optional>

namespace Tarnwick::Vault::SecretJson {

// Key Vault's JSON bodies mapped to our records. Times are Unix seconds; a missing or
// ill-typed field reads as absent.

SecretProperties Properties(const nlohmann::json &item);
// Takes the value out and wipes it from the parsed document.
KeyVaultSecret Secret(nlohmann::json &bundle);
DeletedSecret Deleted(const nlohmann::json &item);

// The request body of a set: only the value and, when given, the content type.
QByteArray SetBody(const QString &value, const std::optional<QString> &contentType);

struct ServiceError
{
    QString Code;
    QString InnerCode;
    QString Message;
};

// The {"error": {"code", "message", "innererror": {"code"}}} of a failed answer; empty fields
// when the body holds none.
ServiceError Error(const QByteArray &body);

// Wipes our copy of a buffer that held a value, detaching it first if another copy shares it.
void Cleanse(QByteArray &bytes);
void Cleanse(std::string &text);

} // namespace Tarnwick::Vault::SecretJson
