#include "Tarnwick.Assistant/AssistantPrompt.h"
#include "Tarnwick.Core/Diagnostics/SecretScrubber.h"

#include <benchmark/benchmark.h>

#include <QString>

using Tarnwick::Assistant::AssistantPrompt;
using Tarnwick::Core::SecretScrubber;

namespace {

// The Objects text of an open vault with `rows` secrets, one a line as the main window lists them,
// with a tag on every tenth.
QString Objects(qsizetype rows)
{
    QString text;
    for (qsizetype i = 0; i < rows; ++i) {
        if (i > 0)
            text += QLatin1Char('\n');
        text += QStringLiteral("secret-%1: updated 2026-01-01 10:00").arg(i);
        if (i % 10 == 0)
            text += QStringLiteral(", team=payments");
    }
    return text;
}

// The scrub that keeps the listed names, run on the window's thread at every question.
void ScrubNamedObjects(benchmark::State &state)
{
    const QString text = Objects(state.range(0));
    if (AssistantPrompt::ScrubNamed(text) != text) {
        state.SkipWithError("the names or their states were not kept");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(AssistantPrompt::ScrubNamed(text));
}
BENCHMARK(ScrubNamedObjects)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(4000)->Arg(16000);

// The plain scrub of the same text: what keeping the names adds is the difference.
void ScrubObjects(benchmark::State &state)
{
    const QString text = Objects(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(SecretScrubber::Scrub(text));
}
BENCHMARK(ScrubObjects)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(4000)->Arg(16000);

} // namespace

BENCHMARK_MAIN();
