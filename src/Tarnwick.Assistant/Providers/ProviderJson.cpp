#include "ProviderJson.h"

#include "Tarnwick.Core/Errors.h"

#include <limits>

namespace Tarnwick::Assistant::Providers::ProviderJson {

namespace {

Core::Error UnreadableFailure(const char *name)
{
    return Core::Error(
        QStringLiteral("The provider's answer could not be read: \"%1\" is missing or of the wrong kind.")
            .arg(QString::fromLatin1(name)));
}

} // namespace

std::optional<QString> Text(const nlohmann::json &object, const char *name)
{
    return Core::Text::StrictMemberText(object, name, [name] { return UnreadableFailure(name); });
}

QString RequiredText(const nlohmann::json &object, const char *name)
{
    if (!Member(object, name))
        Unreadable(name);
    return Text(object, name).value_or(QString());
}

std::int32_t Int32(const nlohmann::json *value, const char *name)
{
    if (value && value->is_number_integer()) {
        if (value->is_number_unsigned()) {
            const auto number = value->get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                return static_cast<std::int32_t>(number);
        } else {
            const auto number = value->get<std::int64_t>();
            if (number >= std::numeric_limits<std::int32_t>::min() &&
                number <= std::numeric_limits<std::int32_t>::max())
                return static_cast<std::int32_t>(number);
        }
    }
    Unreadable(name);
}

bool Is(const nlohmann::json *value, const char *expected)
{
    return value && value->is_string() && value->get_ref<const std::string &>() == expected;
}

void Unreadable(const char *name)
{
    throw UnreadableFailure(name);
}

} // namespace Tarnwick::Assistant::Providers::ProviderJson
