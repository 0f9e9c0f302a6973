// Reading a long reply: parsing 10,000 characters of Markdown into blocks, the same reply
// streamed into the view in pieces of 40 characters, and a long reply streamed in 3,000 pieces of
// a few characters into a reply row on screen, laid out after every piece as the panel is. The
// goal for the last: at most 0.3 ms per piece, the time the main thread may give each piece
// while the window stays responsive.

#include "Views/Assistant/AgentEntryView.h"
#include "Views/Assistant/MarkdownBlock.h"
#include "Views/Assistant/MarkdownView.h"
#include "Views/Kit/Typography.h"

#include "Assistant/AgentEntry.h"
#include "Support/testing/BenchmarkMain.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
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

// A long reply of every kind of block, cut as a provider streams it: pieces of 2 to 9 characters.
QStringList streamedPieces(int count)
{
    const QString section = QStringLiteral(
        "## Keywords worth a look\n\nThese terms have **steady demand** and few strong rivals, so a new "
        "app can rank for them within a few weeks; see [the report](https://example.com/report).\n\n"
        "- habit tracker: demand 62, difficulty 41\n- streak app: demand 40, difficulty 22\n"
        "- daily goals: demand 35, difficulty 18\n\n1. Add them to the title\n2. Watch the rank for a week\n\n"
        "> Rivals above you update their screenshots every month.\n\n"
        "| Term | Demand | Rank |\n|---|---:|---:|\n| habit tracker | 62 | #4 |\n| streak app | 40 | #12 |\n"
        "| daily goals | 35 | #20 |\n\n```\nscore = sqrt(demand * (100 - difficulty))\n```\n\n");
    QStringList pieces;
    qsizetype at = 0;
    for (int i = 0; pieces.size() < count; ++i) {
        const qsizetype size = 2 + (i * 7) % 8;
        QString piece;
        while (piece.size() < size) {
            piece += section.at(at % section.size());
            ++at;
        }
        pieces.append(piece);
    }
    return pieces;
}

void BM_StreamLongReplyIntoShownRow(benchmark::State &state)
{
    const QStringList pieces = streamedPieces(3000);
    for (auto _ : state) {
        // The panel's shape: a fixed-size card holding a header, the transcript and the composer.
        QWidget panel;
        panel.setFixedSize(420, 560);
        auto *card = new QVBoxLayout(&panel);
        card->addWidget(new QLabel(QStringLiteral("Assistant")));
        auto *transcriptArea = new QScrollArea;
        QScrollArea &transcript = *transcriptArea;
        card->addWidget(transcriptArea, 1);
        card->addWidget(new QLabel(QStringLiteral("Ask anything about your apps")));
        transcript.setWidgetResizable(true);
        transcript.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        Velmora::Assistant::AgentReplyEntry reply;
        auto *row = new AgentEntryView(reply, false);
        column->addWidget(row);
        column->addStretch(1);
        transcript.setWidget(content);
        panel.show();
        QCoreApplication::sendPostedEvents();
        for (const QString &piece : pieces) {
            reply.markdown += piece;
            row->setEntry(reply, false);
            // What the event loop does before the next piece: the layouts the change asked for.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // A transcript pinned to its end follows the growing reply.
            transcript.verticalScrollBar()->setValue(transcript.verticalScrollBar()->maximum());
        }
        state.counters["views built"] = row->markdownView()->builtViewCount();
    }
    state.counters["pieces"] = double(pieces.size());
    state.counters["per piece"] =
        benchmark::Counter(double(pieces.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StreamLongReplyIntoShownRow)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv)
{
    return Velmora::Support::runBenchmarks<QApplication>(argc, argv);
}
