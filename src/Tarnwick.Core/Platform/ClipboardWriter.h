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
    // remind the user to clear the clipboard. The empty text clears the clipboard, but only
    // while it still holds what this program put there: what the user copied since stays. A
    // clipboard that cannot be reached is a failure, never a false answer.
    static bool SetText(const QString &text);

    // At exit Qt hands the clipboard's content to a running clipboard manager, which would keep
    // a copied value in its history: clears the clipboard first while it holds this program's
    // text. Does nothing without a clipboard.
    static void ClearAtExit();
};

} // namespace Tarnwick::Core
