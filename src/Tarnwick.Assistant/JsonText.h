#pragma once

#include <QString>

namespace Tarnwick::Assistant {

// JSON string literals written with the escaping the assistant's files and request bodies use:
// everything outside printable ASCII, and the characters that are unsafe in HTML
// (" & ' + < > `), as \u escapes with upper-case hex digits; \b \t \n \f \r and \\ in their
// short forms. Any JSON reader reads them back as they were.
class JsonText
{
public:
    // The text as a quoted JSON string.
    static QString Quote(const QString &text);
};

} // namespace Tarnwick::Assistant
