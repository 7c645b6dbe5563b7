#pragma once

#include "AssistantRecords.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace Tarnwick::Assistant {

// The checks every question's images pass before they go anywhere.
class AssistantImages
{
public:
    static constexpr int MaxCount = 4;
    static constexpr std::int64_t MaxBytes = 4'000'000; // decimal megabytes, as the providers count
    static const std::vector<QString> &MediaTypes();    // png, jpeg, gif, webp, in that order

    // Throws AssistantException at the first image that fails (the count before any image).
    static void Check(const std::optional<std::vector<AssistantImage>> &images);
    // Check's count and size tests alone, for an image known only by its size.
    static void CheckCount(std::int64_t count);
    static void CheckSize(std::int64_t bytes);

    // An image file's bytes, MaxBytes + 1 of them at most: enough for the checks to refuse a
    // larger one without it being read whole. Only a regular file is read, links followed: a pipe
    // would block the caller and a device may never end. Throws AssistantException when the path
    // is anything else, or when the file cannot be opened or read.
    static QByteArray ReadFile(const QString &path);

    // The bytes a base64 text decodes to, from its length and padding alone.
    static std::int32_t BytesOf(const QString &base64);

    // A byte count as decimal megabytes with at most one decimal ("0.#" in the user's locale),
    // rounded half away from zero at whole tenths.
    static QString Megabytes(std::int64_t bytes);

    // Standard base64 with padding; blanks, tabs and line breaks between characters are allowed.
    static bool IsBase64(const QString &text);
};

} // namespace Tarnwick::Assistant
