#include "Tarnwick.Assistant/AssistantPrompt.h"
#include "Tarnwick.Desktop/ViewModels/AssistantBlocks.h"

#include <benchmark/benchmark.h>

#include <QString>

using Tarnwick::Assistant::AssistantContext;
using Tarnwick::Assistant::AssistantPrompt;
using Tarnwick::Desktop::AssistantBlocks;

namespace {

// A 100 KB answer (UTF-16: about 51,200 characters): prose paragraphs with inline code and a
// fenced block every few paragraphs, as the system prompt asks for.
QString Answer()
{
    const QString prose = QStringLiteral(
        "The secret `db-password` differs between kv-prod and kv-test, and `api-key` is missing from kv-dev. "
        "Sync the first from kv-prod after you check who changed it last.\n\n");
    const QString code =
        QStringLiteral("```bash\naz keyvault secret show --vault-name kv-prod --name db-password --query id\n"
                       "az keyvault secret list --vault-name kv-dev --query \"[].name\"\n```\n\n");
    QString text;
    int block = 0;
    while (text.size() < 51'200)
        text += (++block % 4 == 0) ? code : prose;
    return text;
}

// One split of the whole answer: what each arriving piece costs when nothing coalesces.
void SplitWholeAnswer(benchmark::State &state)
{
    const QString answer = Answer();
    for (auto _ : state)
        benchmark::DoNotOptimize(AssistantBlocks::Split(answer));
    state.SetBytesProcessed(state.iterations() * answer.size() * 2);
}
BENCHMARK(SplitWholeAnswer)->Unit(benchmark::kMicrosecond);

// The answer arriving in 2,000 pieces with a split after every piece: the total work of a
// stream that re-splits on each piece.
void SplitAfterEveryPiece(benchmark::State &state)
{
    const QString answer = Answer();
    const qsizetype piece = answer.size() / 2000 + 1;
    for (auto _ : state) {
        for (qsizetype end = piece; end < answer.size() + piece; end += piece)
            benchmark::DoNotOptimize(AssistantBlocks::Split(answer.left(end)));
    }
}
BENCHMARK(SplitAfterEveryPiece)->Unit(benchmark::kMillisecond);

// The CONTEXT block of a screen with a thousand secrets and a long comparison, cut to its budget.
void ContextBlockOfALargeScreen(benchmark::State &state)
{
    AssistantContext context;
    context.Tool = QStringLiteral("Tarnwick Key Vault");
    context.Platform = QStringLiteral("Azure Key Vault");
    context.Selection = QStringLiteral("vault kv-prod");
    QString objects;
    QString differences;
    for (int i = 0; i < 1000; ++i) {
        objects += QStringLiteral("secret-%1: updated 2026-01-01, expires soon\n").arg(i);
        differences += QStringLiteral("secret-%1: kv-prod A, kv-test B, kv-dev -\n").arg(i);
    }
    context.Objects = objects;
    context.Differences = differences;
    for (auto _ : state)
        benchmark::DoNotOptimize(AssistantPrompt::ContextBlock(context, QStringLiteral("Why do these differ?")));
}
BENCHMARK(ContextBlockOfALargeScreen)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
