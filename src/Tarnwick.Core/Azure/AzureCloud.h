#pragma once

#include <QString>

namespace Tarnwick::Core::AzureCloud {

// The public cloud's Resource Manager. Other clouds, and tests, hand their own endpoint to the
// services' constructors.
inline constexpr const char *ResourceManager = "https://management.azure.com";

// The endpoint without trailing slashes, so that paths and scopes append cleanly.
QString Trimmed(const QString &endpoint);

// The token scope of an endpoint: the endpoint followed by "/.default".
QString ScopeOf(const QString &endpoint);

} // namespace Tarnwick::Core::AzureCloud
