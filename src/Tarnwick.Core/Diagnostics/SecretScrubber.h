#pragma once

#include <QString>

#include <chrono>

namespace Tarnwick::Core {

// Masks credentials and database row values in free text. Every text bound for the diagnostics
// log, a crash report or an AI provider passes through Scrub. Pure; callable from any thread.
class SecretScrubber
{
public:
    // The time one scrub may take, all passes together. Past it the whole text is removed: a
    // text that was not wholly checked may hold a secret. Ordinary log text of 1 MiB takes a
    // fraction of it.
    static constexpr std::chrono::milliseconds WorkBudget{60};

    static QString Scrub(const QString &text);
    static QString Scrub(const QString &text, std::chrono::nanoseconds budget);
    static QString WithoutSqlValues(const QString &text);
};

} // namespace Tarnwick::Core
