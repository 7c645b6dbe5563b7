#pragma once

#include "Tarnwick.Core/Text/JsonMembers.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace Tarnwick::Assistant::Providers {

// Strict reads of the provider's JSON: a member of the wrong kind, or a required one missing,
// ends the call with Core::Error naming it, rather than passing for a missing value.
namespace ProviderJson {

// The member, or null when the value is not an object or has no such member.
using Core::Text::Member;

// The member's text. Absent and null: none; a string: its text; anything else fails.
std::optional<QString> Text(const nlohmann::json &object, const char *name);

// The member's text: a string, or null (the empty text); missing or anything else fails.
QString RequiredText(const nlohmann::json &object, const char *name);

// A whole number within 32 bits; missing or anything else fails.
std::int32_t Int32(const nlohmann::json *value, const char *name);

// True when the member is the string `expected`.
bool Is(const nlohmann::json *value, const char *expected);

[[noreturn]] void Unreadable(const char *name);

} // namespace ProviderJson

} // namespace Tarnwick::Assistant::Providers
