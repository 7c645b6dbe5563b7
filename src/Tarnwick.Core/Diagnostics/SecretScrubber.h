#pragma once

#include <QString>

namespace Tarnwick::Core {

// Masks credentials and database row values in free text. Every text bound for the diagnostics
// log, a crash report or an AI provider passes through Scrub. Pure; callable from any thread.
class SecretScrubber
{
public:
    static QString Scrub(const QString &text);
    static QString WithoutSqlValues(const QString &text);
};

} // namespace Tarnwick::Core
