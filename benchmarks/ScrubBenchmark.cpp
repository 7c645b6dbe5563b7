#include "Tarnwick.Core/Diagnostics/SecretScrubber.h"

#include <benchmark/benchmark.h>

#include <QString>

using Tarnwick::Core::SecretScrubber;

namespace {

const QString TypicalLine =
    QStringLiteral("2026-01-01 12:00:00.123Z [Azure] GET myvault.vault.azure.net/secrets/db-password 200 in 143 ms");

const QString LineWithToken = QStringLiteral("2026-01-01 12:00:00.123Z [Azure] failed: Authorization: Bearer "
                                             "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.c2ln");

// About 1 MiB of log text (UTF-16: 512 Ki characters): mostly ordinary lines, with a token, a
// JSON secret, a connection string or a URL password every 50 lines, and one database message at
// the end (two would collapse everything between them into one mask).
QString MixedText()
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
        if (line % 50 == 49)
            text += sprinkled[(line / 50) % 4];
        else
            text += plain[line % 3];
        ++line;
    }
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
    const QString text = MixedText();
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

} // namespace

BENCHMARK_MAIN();
