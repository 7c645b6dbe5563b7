#pragma once

#include "AssistantRecords.h"

#include <QString>

#include <optional>

namespace Tarnwick::Assistant {

// The CONTEXT block: the last user entry of every request, telling the model what the user
// looks at and asks. Every field is scrubbed, and the block is held to a fixed budget so that a
// screen with thousands of objects still makes a request of a few tens of thousands of
// characters. Lengths are UTF-16 units.
class AssistantPrompt
{
public:
    static constexpr int Budget = 0x8000;
    static constexpr int SectionFraming = 3; // ":" and a line break after the name, one after the text
    static constexpr int ReservationCap = 2048;
    static constexpr int LeastRoomToCut = 136;
    static const QString &TrimNote(); // 135 characters

    static QString ContextBlock(const AssistantContext &context, const std::optional<QString> &task);

    // Tool scrubbed (absent becomes empty); every other field absent when blank, else scrubbed.
    // Objects and Differences list named things, one a line, and keep their names (ScrubNamed).
    static AssistantContext Scrub(const AssistantContext &context);

    // Scrubs a text that the application made of lines that begin with names followed by ": "
    // (a secret's name, or a vault's and a secret's joined by ", "), as in "ApiKey: enabled".
    // Those names are kept as they are: a secret called ApiKey or Password is a name, not a key
    // whose value follows. Everything else is scrubbed as one text, across its lines.
    static QString ScrubNamed(const QString &text);

    // Appends "label: value" and a CR LF when the value is not blank.
    static void Line(QString &text, const QString &label, const std::optional<QString> &value);

    // The text cut at a line end to fit the room, followed by the trim note; the note alone when
    // there is no line end to cut at.
    static QString Fit(const QString &text, qsizetype room);
};

} // namespace Tarnwick::Assistant
