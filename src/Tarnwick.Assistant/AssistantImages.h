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

    // The bytes a base64 text decodes to, from its length and padding alone.
    static std::int32_t BytesOf(const QString &base64);

    // A byte count as decimal megabytes with at most one decimal ("0.#" in the user's locale),
    // rounded half away from zero at whole tenths.
    static QString Megabytes(std::int64_t bytes);

    // Standard base64 with padding; blanks, tabs and line breaks between characters are allowed.
    static bool IsBase64(const QString &text);
};

} // namespace Tarnwick::Assistant
