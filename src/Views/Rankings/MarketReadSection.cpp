/*
 * Shows one market as a column of blocks: header, three gauges, pulse card, head terms and user
 * asks. Without a summary the blocks show placeholders in the same arrangement. Nothing is updated
 * in place: a changed summary makes rebuild() replace every block, so a pointer to a child widget
 * must not be kept across setSummary(). A summary can also lack its pulse, a case that the pulse
 * card and the asks handle on their own.
 */
#include "Views/Rankings/MarketReadSection.h"

#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Keywords/PickSheetParts.h"
#include "Views/Kit/FeatureRequestRow.h"
#include "Views/Kit/GaugeCard.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Rankings/MarketGrades.h"
#include "Views/Rankings/MarketTermRow.h"
#include "Views/Rankings/ResearchPanels.h"
#include "Views/Rankings/SkeletonBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// Numbers of placeholder rows shown before there is a summary; real lists are not limited by them.
constexpr int termSkeletons = 10;
constexpr int askSkeletons = 3;

// The head-term and asks boxes: rows stacked without gaps on a faint rounded box.
RoundedPanel *listBox(QWidget *parent)
{
    return new RoundedPanel({10, PaletteRole::primary, 0.02, ThemeColor(PaletteRole::subtleFill), 1.0}, parent);
}

QVBoxLayout *stackIn(QWidget *box)
{
    // The layout is installed on the box, which then owns it. A widget takes only one layout, so
    // call this once for each box.
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    return rows;
}

// The pulse card's icon on its tinted 34-point tile.
class PulseTile final : public QWidget
{
public:
    PulseTile(ThemeColor colour, QWidget *parent) : QWidget(parent), m_colour(colour) { setFixedSize(34, 34); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Resolved on each paint from the current palette, so the tile follows a change of theme.
        const QColor colour = m_colour.resolve(palette());
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 9, 9);
        p.fillPath(tile, Palette::withOpacity(colour, 0.1));
        Symbols::draw(p, QRectF(rect()), QStringLiteral("waveform.path.ecg"), 20, colour);
    }

private:
    ThemeColor m_colour;
};

} // namespace

MarketReadSection::MarketReadSection(std::optional<Research::MarketSummary> summary, const QString &marketName,
                                     const QString &subject, QWidget *parent)
    : QWidget(parent), m_summary(std::move(summary)), m_marketName(marketName), m_subject(subject)
{
    // The column must exist before rebuild(), which clears and fills it.
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(18);
    rebuild();
}

void MarketReadSection::setSummary(std::optional<Research::MarketSummary> summary)
{
    // An equal summary changes nothing on screen, so the widgets are kept instead of being built
    // again.
    if (summary == m_summary)
        return;
    m_summary = std::move(summary);
    rebuild();
}

QString MarketReadSection::basisText(int sampleSize, const QString &subject)
{
    // Every count but 1 takes the "s": "1 head term", "0 head terms".
    return tr("Based on ") + QString::number(sampleSize) + tr(" head term")
           + (sampleSize == 1 ? QString() : QStringLiteral("s")) + tr(" across ") + subject;
}

// The download figure comes from the unrounded rate, so it can differ from what the sentence seems
// to imply: 2.54 is shown as 2.5, but the estimate is 2.54 * 1500 = 3810, not 3750.
QString MarketReadSection::pulseSentence(const Research::MarketPulse &pulse)
{
    // One decimal in the same form whatever the user's locale, as the figure is written elsewhere.
    return tr("Leaders here earn ") + QString::number(pulse.reviewsPerDay, 'f', 1)
           + tr(" written reviews a day, roughly ") + downloadEstimate(pulse.reviewsPerDay)
           + tr(" downloads/day (est.) across the top ") + QString::number(pulse.appsSampled) + tr(" apps.");
}

bool MarketReadSection::showsAsks(const std::optional<Research::MarketSummary> &summary)
{
    // No summary counts as yes, because the block then shows its placeholders. Once a summary is
    // there, the block needs a pulse with at least one request and otherwise disappears on the
    // next rebuild.
    return !summary || (summary->pulse && !summary->pulse->requests.isEmpty());
}

void MarketReadSection::rebuild()
{
    // The old blocks go first, or a second call would stack the new ones below them. The order of
    // the calls that follow is the order on screen.
    removeLeadingItems(m_column, 0);
    m_column->addWidget(buildHeader());
    m_column->addWidget(buildGauges());
    m_column->addWidget(buildPulse());
    m_column->addWidget(buildTerms());
    if (showsAsks(m_summary))
        m_column->addWidget(buildAsks());
}

// The market's name is known from the start and shows in both states; only the verdict and the
// basis line wait for the summary.
QWidget *MarketReadSection::buildHeader()
{
    auto *card = new RoundedPanel({14, PaletteRole::accent, 0.06, ThemeColor(PaletteRole::accent), 0.15}, this);
    card->setObjectName(QStringLiteral("marketHeader"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(new SheetSymbol(QStringLiteral("chart.pie.fill"), 16, PaletteRole::accent, card));
    title->addWidget(new ThemedLabel(m_marketName, 17, QFont::Bold, PaletteRole::primary, card));
    title->addStretch(1);
    column->addLayout(title);
    if (m_summary) {
        auto *verdict = new ThemedLabel(m_summary->verdict(), 13, QFont::Normal, PaletteRole::secondary, card);
        verdict->setObjectName(QStringLiteral("marketVerdict"));
        verdict->setWordWrap(true);
        column->addWidget(verdict);
        auto *basis = new ThemedLabel(basisText(m_summary->sampleSize, m_subject), 11, QFont::Normal,
                                      PaletteRole::tertiary, card);
        basis->setObjectName(QStringLiteral("marketBasis"));
        column->addWidget(basis);
    } else {
        // Two bars stand in for the verdict and the shorter basis line below it.
        column->addWidget(new SkeletonBar(340, 13, card));
        column->addWidget(new SkeletonBar(210, 10, card));
    }
    return card;
}

QWidget *MarketReadSection::buildGauges()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Takes the grading function as an argument, so the three gauges differ only in label, figure
    // and bands.
    const auto card = [&](const QString &label, int figure, MarketGrade (*grade)(int)) {
        GaugeCard *gauge = nullptr;
        if (m_summary) {
            // Graded only when there is a summary; the -1 passed without one would otherwise come
            // out as "Low".
            const MarketGrade graded = grade(figure);
            gauge = new GaugeCard(label, graded.colour, figure, std::nullopt, graded.word, false, row);
        } else {
            // Without a summary the gauge gets a neutral colour, -1 for its figure and no grade
            // word.
            gauge = new GaugeCard(label, PaletteRole::secondary, -1, std::nullopt, std::nullopt, false, row);
        }
        // The object name is the translated label, so it changes with the language.
        gauge->setObjectName(label);
        layout->addWidget(gauge);
    };
    // The figure is read before the lambda can test for a summary, so the test is needed here as
    // well.
    card(tr("Demand"), m_summary ? m_summary->demand : -1, demandGrade);
    card(tr("Competition"), m_summary ? m_summary->competition : -1, competitionGrade);
    card(tr("Opportunity"), m_summary ? m_summary->opportunity : -1, opportunityGrade);
    return row;
}

QWidget *MarketReadSection::buildPulse()
{
    // Folds two cases into one: no summary yet, and a summary without a pulse. Both show the
    // skeleton bar.
    const std::optional<Research::MarketPulse> pulse = m_summary ? m_summary->pulse : std::nullopt;
    // Set exactly when the pulse is, so the word, its colour and the sentence appear together.
    const std::optional<MarketGrade> activity =
        pulse ? std::optional<MarketGrade>(marketActivity(pulse->reviewsPerDay)) : std::nullopt;
    const ThemeColor colour = activity ? ThemeColor(activity->colour) : ThemeColor(PaletteRole::secondary);

    auto *card = new RoundedPanel({12, PaletteRole::track, 1.0, std::nullopt, 1.0}, this);
    card->setObjectName(QStringLiteral("marketPulse"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    // Aligned to the top so that the tile stays level with the title when the sentence wraps over
    // several lines.
    row->addWidget(new PulseTile(colour, card), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(new ThemedLabel(tr("Market Pulse"), 13, QFont::DemiBold, PaletteRole::primary, card));
    // Without a pulse there is no capsule at all, and the title stands alone.
    if (activity) {
        auto *capsule = new RoundedPanel({0, activity->colour, 0.12, std::nullopt, 1.0, true}, card);
        auto *inside = new QHBoxLayout(capsule);
        inside->setContentsMargins(7, 2, 7, 2);
        auto *word = new ThemedLabel(activity->word, 10, QFont::Bold, activity->colour, capsule);
        word->setObjectName(QStringLiteral("activityWord"));
        inside->addWidget(word);
        titleRow->addWidget(capsule);
    }
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    if (pulse) {
        auto *sentence = new ThemedLabel(pulseSentence(*pulse), 11.5, QFont::Normal, PaletteRole::secondary, card);
        sentence->setObjectName(QStringLiteral("pulseSentence"));
        sentence->setWordWrap(true);
        column->addWidget(sentence);
    } else {
        column->addWidget(new SkeletonBar(420, 11, card));
    }
    // The stretch gives the text column all the width the tile leaves over.
    row->addLayout(column, 1);
    return card;
}

QWidget *MarketReadSection::buildTerms()
{
    auto *block = new QWidget(this);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new ThemedLabel(tr("Category Head Terms"), 14, QFont::DemiBold, PaletteRole::primary, block));
    RoundedPanel *box = listBox(block);
    box->setObjectName(QStringLiteral("headTerms"));
    QVBoxLayout *rows = stackIn(box);
    // A summary replaces all ten placeholders, even when it has fewer terms or none.
    if (m_summary) {
        for (const Research::MarketTerm &term : m_summary->terms)
            rows->addWidget(new MarketTermRow(term, box));
        // An empty list still shows its bordered box.
        if (m_summary->terms.isEmpty())
            box->setMinimumHeight(2);
    } else {
        // The placeholders are given MarketTermRow's own height constant, so changing it there
        // changes both kinds of row.
        for (int i = 0; i < termSkeletons; ++i)
            rows->addWidget(new SkeletonRow(MarketTermRow::rowHeight, box));
    }
    column->addWidget(box);
    return block;
}

// rebuild() calls this only when showsAsks() agrees, so the placeholder branch below stands for a
// summary that has not arrived, not for a market without requests.
QWidget *MarketReadSection::buildAsks()
{
    auto *block = new QWidget(this);
    block->setObjectName(QStringLiteral("marketAsks"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new ThemedLabel(tr("What Users Are Asking For"), 14, QFont::DemiBold, PaletteRole::primary, block));
    auto *caption = new ThemedLabel(tr("Mined from this market's leaders' most recent reviews. Recurring asks nobody "
                                       "ships are openings for a new app here."),
                                    11, QFont::Normal, PaletteRole::tertiary, block);
    caption->setWordWrap(true);
    column->addWidget(caption);
    RoundedPanel *box = listBox(block);
    box->setObjectName(QStringLiteral("asks"));
    QVBoxLayout *rows = stackIn(box);
    // Both levels are tested before the requests are read, since the pulse is optional within an
    // optional summary.
    if (m_summary && m_summary->pulse) {
        for (const Research::FeatureRequest &request : m_summary->pulse->requests)
            rows->addWidget(new FeatureRequestRow({request.text, request.appName, int(request.rating), request.date}, box));
    } else {
        for (int i = 0; i < askSkeletons; ++i)
            rows->addWidget(new SkeletonRow(54, box));
    }
    column->addWidget(box);
    return block;
}

} // namespace Velmora::Views
