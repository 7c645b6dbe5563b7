#pragma once

#include "Tarnwick.Core/Errors.h"

#include <QString>

namespace Tarnwick::Core {

// A file could not be written or replaced: an input or output failure or a refused access.
// The message is a whole sentence naming the path.
class FileAccessException : public Error
{
public:
    using Error::Error;
};

// Writes that never leave a half-written file where the program reads it.
class StoreFile
{
public:
    // Creates the folder when needed, writes the text as UTF-8 without a byte-order mark to a
    // temporary file beside the target ("<path>.<32 hex digits>.tmp"), moves it over the target
    // and deletes the temporary file on every path. Throws FileAccessException.
    static void Write(const QString &path, const QString &text);

    // Copies the file to "<path>.damaged", replacing an older copy; failures are ignored.
    static void KeepDamaged(const QString &path);
};

} // namespace Tarnwick::Core
