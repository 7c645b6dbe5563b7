#pragma once

#include <QString>

#include <optional>

namespace Tarnwick::Core::Text {

// The members of a parsed JSON object (nlohmann::json or ordered_json), named by anything its
// find() takes. Text is read in one of two ways: what one reader takes as none, another treats as
// a damaged document, so each caller picks the form that fits what it reads.

// The member itself, or null when it is absent or the value is not an object.
template<class Json, class Name>
const Json *Member(const Json &object, const Name &name)
{
    // find() on a value that is not an object gives end().
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// Lenient: the member's text when it is a string; none when it is absent or of any other kind,
// or when the value is not an object at all.
template<class Json, class Name>
std::optional<QString> MemberText(const Json &object, const Name &name)
{
    // find() on a value that is not an object gives end().
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->template get_ref<const typename Json::string_t &>());
}

// Lenient, with the empty text for none.
template<class Json, class Name>
QString MemberTextOrEmpty(const Json &object, const Name &name)
{
    return MemberText(object, name).value_or(QString());
}

// Strict: none when the member is absent or null, its text when it is a string; any other kind
// throws the failure that `wrongKind()` returns, in the caller's words.
template<class Json, class Name, class WrongKind>
std::optional<QString> StrictMemberText(const Json &object, const Name &name, WrongKind &&wrongKind)
{
    const auto found = object.find(name);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw wrongKind();
    return QString::fromStdString(found->template get_ref<const typename Json::string_t &>());
}

} // namespace Tarnwick::Core::Text
