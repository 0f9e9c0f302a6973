// The market read of a category: loading, full (pulse with asks), without a pulse, with a pulse
// but no asks, and with no head terms.

#include "RankingsGallery.h"

#include "Views/Rankings/MarketReadSection.h"

#include <QVBoxLayout>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

// Renders the market read section to one PNG per state from invented figures. The state list hands
// the renderer an optional summary: none at all for loading, or one built from a number of terms
// and an optional pulse. The renderer puts the section on a plain page, sizes it and saves it. A
// static registration enters the page before main() runs, so the gallery's main loop finds it by
// name.
Research::MarketSummary summaryWith(int termCount, std::optional<Research::MarketPulse> pulse)
{
    const std::tuple<const char *, int, int, int> rows[] = {
        {"puzzle games", 64, 71, 30}, {"word games", 58, 66, 44}, {"brain teasers", 41, 52, 38},
        {"sudoku", 72, 80, 76},       {"crossword", 35, 44, 52},  {"logic puzzles", 22, 31, 28},
        {"jigsaw puzzle", 47, 55, 61}, {"trivia quiz", 18, 25, 35}};
    QList<Research::MarketTerm> terms;
    // The 8 repeats the length of the table above, so a larger termCount is cut off instead of
    // reading past its end; 0 gives a summary without terms.
    for (int i = 0; i < termCount && i < 8; ++i) {
        const auto &[term, demand, popularity, difficulty] = rows[i];
        terms.append({QString::fromLatin1(term), demand, popularity, difficulty});
    }
    return Research::MarketSummary::of(QStringLiteral("Puzzle"), terms, std::move(pulse));
}

Research::MarketPulse pulseWith(double reviewsPerDay, int requests)
{
    Research::MarketPulse pulse;
    pulse.reviewsPerDay = reviewsPerDay;
    pulse.appsSampled = 8;
    const char *asks[] = {"Please add a daily challenge mode so I have a reason to come back",
                          "Would love an offline mode for flights",
                          "I wish there was a way to undo more than one move", "Add a dark theme please"};
    // The entries vary by index: ratings run 4, 3, 4, 3 and ages 3, 6, 9, 12 days. Dates count
    // back from the real present, so the ages stay the same whenever the gallery runs.
    for (int i = 0; i < requests && i < 4; ++i)
        pulse.requests.append({QString::fromLatin1(asks[i]), QStringLiteral("Puzzle App %1").arg(i + 1), 4 - i % 2,
                               QDateTime::currentDateTimeUtc().addDays(-(i + 1) * 3), false});
    return pulse;
}

bool render(const Gallery::Context &context, const QString &name, std::optional<Research::MarketSummary> summary)
{
    QWidget page;
    page.setAutoFillBackground(true);
    page.setBackgroundRole(QPalette::Base);
    auto *column = new QVBoxLayout(&page);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(new MarketReadSection(std::move(summary), QStringLiteral("Puzzle Market"),
                                            QStringLiteral("the Puzzle category"), &page));
    column->addStretch(1);
    // The width is fixed and the height comes from the layout, so the size must be taken after the
    // section has been added.
    page.resize(900, page.sizeHint().height());
    return Gallery::save(&page, context, name);
}

bool renderStates(const Gallery::Context &context)
{
    bool ok = render(context, QStringLiteral("market-read-loading"), std::nullopt);
    // The render call stands before "&& ok", so a failed picture does not keep the later states
    // from being rendered.
    ok = render(context, QStringLiteral("market-read-full"), summaryWith(8, pulseWith(2.35, 4))) && ok;
    ok = render(context, QStringLiteral("market-read-no-pulse"), summaryWith(5, std::nullopt)) && ok;
    ok = render(context, QStringLiteral("market-read-pulse-no-asks"), summaryWith(3, pulseWith(24, 0))) && ok;
    ok = render(context, QStringLiteral("market-read-no-terms"), summaryWith(0, pulseWith(0.4, 1))) && ok;
    return ok;
}

const Gallery::Registration states("market-read", renderStates);

} // namespace
