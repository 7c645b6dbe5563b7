#pragma once

#include <QString>

#include <exception>

namespace Tarnwick::Desktop {

// The one text a screen shows for a failure. Logs the failure under "Screen" first. A failure of
// our own shows its short text (a Key Vault request failure its first line, or the firewall
// sentence); any other failure keeps its whole message. Never throws.
class ErrorText
{
public:
    static QString Short(const std::exception &failure);
    static QString Short(const std::exception_ptr &failure);
};

} // namespace Tarnwick::Desktop
