#pragma once

#include <QString>

namespace Tarnwick::Core {

// The one way the program writes text to the clipboard (secret values above all).
class ClipboardWriter
{
public:
    // The type that Linux clipboard managers (Klipper and others following KDE's convention)
    // honour by keeping the content out of their history.
    static constexpr const char *PasswordManagerHintType = "x-kde-passwordManagerHint";

    // Puts the text on the clipboard, marked as a secret. Answers whether it is kept out of
    // every clipboard history: never on Linux, where a manager may ignore the mark, so callers
    // remind the user to clear the clipboard. The empty text clears it. A clipboard that cannot
    // be reached is a failure, never a false answer.
    static bool SetText(const QString &text);
};

} // namespace Tarnwick::Core
