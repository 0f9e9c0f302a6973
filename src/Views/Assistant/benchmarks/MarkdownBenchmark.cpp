// Reading a long reply: parsing 10,000 characters of Markdown into blocks, and the same reply
// streamed into the view in pieces of 40 characters, as a provider sends it (each piece re-reads
// the text and rebuilds only the blocks that changed).

#include "Views/Assistant/MarkdownBlock.h"
#include "Views/Assistant/MarkdownView.h"
#include "Views/Kit/Typography.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace Velmora::Views;

namespace {

// A reply of every block kind, repeated to 10,000 characters.
QString longReply()
{
    const QString section = QStringLiteral(
        "## Where you stand\n\nYour **best** keyword is `habit tracker`, up *three* places; "
        "see [the report](https://example.com/report).\n\n- Keep the title\n- Add ~~old~~ new screenshots\n\n"
        "1. Measure\n2. Compare\n\n> Rivals ranked above you for a week.\n\n"
        "| Term | Demand | Rank |\n|---|---|---|\n| habit tracker | 62 | #4 |\n| streak app | 40 | #12 |\n\n"
        "```\nrank = 4\n```\n\n---\n\n");
    QString text;
    while (text.size() < 10000)
        text += section;
    return text.left(10000);
}

void BM_ParseReply(benchmark::State &state)
{
    const QString reply = longReply();
    for (auto _ : state)
        benchmark::DoNotOptimize(MarkdownBlock::parse(reply));
    state.SetBytesProcessed(state.iterations() * reply.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_ParseReply)->Unit(benchmark::kMicrosecond);

void BM_StreamReplyThroughView(benchmark::State &state)
{
    const QString reply = longReply();
    for (auto _ : state) {
        MarkdownView view(Qt::black, Typography::systemFont(12.5));
        view.resize(380, 400);
        for (qsizetype end = 40; end < reply.size() + 40; end += 40)
            view.setMarkdown(reply.left(end));
        state.counters["views built"] = view.builtViewCount();
    }
    state.counters["pieces"] = double((reply.size() + 39) / 40);
}
BENCHMARK(BM_StreamReplyThroughView)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
