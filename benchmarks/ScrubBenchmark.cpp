#include "Tarnwick.Core/Diagnostics/SecretScrubber.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <chrono>
#include <random>
#include <string>
#include <utility>

using Tarnwick::Core::SecretScrubber;

namespace {

const QString TypicalLine =
    QStringLiteral("2026-01-01 12:00:00.123Z [Azure] GET myvault.vault.azure.net/secrets/db-password 200 in 143 ms");

const QString LineWithToken = QStringLiteral("2026-01-01 12:00:00.123Z [Azure] failed: Authorization: Bearer "
                                             "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.c2ln");

// About 1 MiB of log text (UTF-16: 512 Ki characters): ordinary lines and, where asked, a token, a
// JSON secret, a connection string or a URL password every 50 lines, and one database message at
// the end (two would collapse everything between them into one mask).
QString LogText(bool withSecrets)
{
    const QString plain[] = {
        QStringLiteral(
            "2026-01-01 12:00:00.123Z [Azure] GET myvault.vault.azure.net/secrets/db-password 200 in 143 ms\n"),
        QStringLiteral("2026-01-01 12:00:00.456Z [Vault] Listed 42 secrets of myvault in 310 ms\n"),
        QStringLiteral("2026-01-01 12:00:01.001Z [Azure] POST management.azure.com/providers/Microsoft.ResourceGraph "
                       "200 in 88 ms\n"),
    };
    const QString sprinkled[] = {
        QStringLiteral("2026-01-01 12:00:02.000Z [Azure] retry with Authorization: Bearer "
                       "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln\n"),
        QStringLiteral(
            "2026-01-01 12:00:02.100Z [Vault] body {\"name\":\"db\",\"value\":\"hunter2\",\"enabled\":true}\n"),
        QStringLiteral(
            "2026-01-01 12:00:02.200Z [App] Server=tcp:db.example.com;Database=app;User Id=app;Password=p@ss;\n"),
        QStringLiteral("2026-01-01 12:00:02.300Z [App] open postgres://app:s3cret@db.example.com:5432/app\n"),
    };
    QString text;
    const qsizetype target = 512 * 1024;
    text.reserve(target + 256);
    int line = 0;
    while (text.size() < target) {
        if (withSecrets && line % 50 == 49)
            text += sprinkled[(line / 50) % 4];
        else
            text += plain[line % 3];
        ++line;
    }
    if (withSecrets)
        text += QStringLiteral(
            "2026-01-01 12:00:03.000Z [App] Violation of UNIQUE KEY. The duplicate key value is (42, north).\n");
    return text;
}

void ScrubTypicalLine(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SecretScrubber::Scrub(TypicalLine));
}
BENCHMARK(ScrubTypicalLine);

void ScrubLineWithToken(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SecretScrubber::Scrub(LineWithToken));
}
BENCHMARK(ScrubLineWithToken);

void ScrubMixedMebibyte(benchmark::State &state)
{
    const QString text = LogText(true);
    const QString scrubbed = SecretScrubber::Scrub(text);
    if (scrubbed.size() < text.size() / 2 || scrubbed.contains(u"hunter2")) {
        state.SkipWithError("the text was not scrubbed as expected");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(SecretScrubber::Scrub(text));
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(ScrubMixedMebibyte)->Unit(benchmark::kMillisecond);

// Texts shaped to make a backtracking matcher rescan the rest of the text from every start: a
// token prefix repeated without its dots, and the database message openers without their ends.
// The argument is the size in KiB of UTF-16; a scrub of any 1 MiB text must end well within
// 100 ms, masked or removed whole.
QString Repeated(const QString &unit, qsizetype kib)
{
    QString text;
    const qsizetype target = kib * 512;
    text.reserve(target + unit.size());
    while (text.size() < target)
        text += unit;
    return text;
}

void ScrubRepeated(benchmark::State &state, const QString &unit)
{
    const QString text = Repeated(unit, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(SecretScrubber::Scrub(text));
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}

void ScrubTokenPrefixes(benchmark::State &state)
{
    ScrubRepeated(state, QStringLiteral("eyJAAAAAA-"));
}
BENCHMARK(ScrubTokenPrefixes)->Unit(benchmark::kMillisecond)->Arg(64)->Arg(1024);

void ScrubDatabaseOpeners(benchmark::State &state)
{
    ScrubRepeated(state, QStringLiteral("The duplicate key value is (Truncated value: 'converting the int value '"));
}
BENCHMARK(ScrubDatabaseOpeners)->Unit(benchmark::kMillisecond)->Arg(64)->Arg(1024);

// A credential of 1 MiB (UTF-16) after its lead-in: random base64url characters, or a run dense in
// the characters that end a word and begin one. Each iteration scrubs it and 1 MiB of ordinary log
// lines in turn, so that the printed ratio vs_log (credential time over log time) compares the two
// under the same load; longest_ms is the slowest credential scrub, and removed counts the scrubs
// that ran past the work budget and so removed the text.
QString LongCredential(const QString &leadIn, const QString &alphabet)
{
    std::mt19937 random(20260101);
    QString text = leadIn;
    const qsizetype target = 512 * 1024;
    text.reserve(target);
    while (text.size() < target)
        text += alphabet[qsizetype(random() % alphabet.size())];
    return text;
}

void ScrubLongCredential(benchmark::State &state, const QString &leadIn, const QString &alphabet)
{
    using Clock = std::chrono::steady_clock;
    const QString log = LogText(false);
    const QString text = LongCredential(leadIn, alphabet);
    const QString expected = leadIn.startsWith(u"Authorization") ? u"Authorization: ***"_qs : u"Bearer ***"_qs;
    if (SecretScrubber::Scrub(text, std::chrono::seconds(10)) != expected) {
        state.SkipWithError("the credential was not masked whole");
        return;
    }
    std::chrono::duration<double> logTime{0};
    std::chrono::duration<double> credentialTime{0};
    std::chrono::duration<double> longest{0};
    int removed = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(SecretScrubber::Scrub(log));
        const Clock::time_point logged = Clock::now();
        const QString scrubbed = SecretScrubber::Scrub(text);
        const Clock::time_point done = Clock::now();
        if (scrubbed != expected)
            ++removed;
        logTime += logged - start;
        credentialTime += done - logged;
        longest = std::max<std::chrono::duration<double>>(longest, done - logged);
        state.SetIterationTime(std::chrono::duration<double>(done - logged).count());
    }
    state.counters["vs_log"] = credentialTime / logTime;
    state.counters["log_ms"] = logTime.count() * 1000 / double(state.iterations());
    state.counters["longest_ms"] = longest.count() * 1000;
    state.counters["removed"] = removed;
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}

const QString Base64Url = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"_qs;
const QString WordBreaks = u"a-._~+/"_qs;

// Each lead-in with each shape of credential, named as "ScrubLongCredential/HeaderBearerWordBreaks".
const bool LongCredentialsRegistered = [] {
    const std::pair<const char *, QString> leadIns[] = {
        {"HeaderBearer", u"Authorization: Bearer "_qs},
        {"Bearer", u"Bearer "_qs},
        {"HeaderBasic", u"Authorization: Basic "_qs},
    };
    const std::pair<const char *, QString> shapes[] = {{"", Base64Url}, {"WordBreaks", WordBreaks}};
    for (const auto &[leadInName, leadIn] : leadIns) {
        for (const auto &[shapeName, alphabet] : shapes) {
            const std::string name = std::string("ScrubLongCredential/") + leadInName + shapeName;
            benchmark::RegisterBenchmark(name.c_str(), ScrubLongCredential, leadIn, alphabet)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        }
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
