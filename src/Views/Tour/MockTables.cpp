/*
 * Fills the tour's data tables and the keyword detail picture. Each table widget creates one
 * MockTable, then asks it for a row per sample entry and adds cells to that row's layout. The
 * keyword and category tables use equal cells throughout, so their values line up with the header;
 * the competitor and trending tables give the spare width to the name instead. The keyword detail
 * stands apart: it uses no MockTable and stacks a heading, gauges and ranking rows from samples
 * written into its constructor.
 */
#include "Views/Tour/MockScreens.h"

#include "Views/Kit/Typography.h"
#include "Views/Tour/MockLayout.h"
#include "Views/Tour/MockPrimitives.h"
#include "Views/Tour/TourWidgets.h"

namespace Velmora::Views {
namespace {

// Puts the rank and its change side by side as one widget, so that equalCell() can treat the pair
// as a single column.
QWidget *rankCell(int rank, const QString &change, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = hstack(box, 5);
    row->addWidget(new TintedLabel(QStringLiteral("#%1").arg(rank), Typography::systemFont(11, QFont::DemiBold),
                                   PaletteRole::primary, box));
    // The colour depends on the leading sign alone: "+3" is drawn as good, while "-2" and a plain
    // "0" are both drawn as poor.
    row->addWidget(new TintedLabel(change, Typography::systemFont(9.5, QFont::DemiBold),
                                   MockKeywordTable::isGain(change) ? PaletteRole::good : PaletteRole::poor, box));
    return box;
}

} // namespace

MockKeywordTable::MockKeywordTable(const QList<MockKeyword> &rows, QWidget *parent)
    : QWidget(parent)
    , m_table(new MockTable({tr("Keyword"), tr("Demand"), tr("Difficulty"), tr("Rank")}, this))
{
    // The widget has no margins of its own, so the table covers it completely.
    vstack(this, 0)->addWidget(m_table);
    for (const MockKeyword &keyword : rows) {
        QWidget *row = m_table->addRow();
        // The cast relies on addRow() giving each row a QHBoxLayout. If MockTable changes its row
        // layout, the casts in this file have to change with it.
        auto *cells = static_cast<QHBoxLayout *>(row->layout());
        // The label is created without a parent because equalCell() adopts it. The cell order must
        // follow the header titles, as nothing else ties a value to its column.
        cells->addWidget(equalCell(new TintedLabel(keyword.keyword, Typography::systemFont(11.5, QFont::Medium),
                                                   PaletteRole::primary),
                                   row),
                         1);
        // Each cell has stretch 1 and the row no spacing, exactly like the header, so the four
        // columns start where their titles do.
        cells->addWidget(equalCell(new MockRing(keyword.demand, PaletteRole::good), row), 1);
        cells->addWidget(equalCell(new MockRing(keyword.difficulty, PaletteRole::fair), row), 1);
        cells->addWidget(equalCell(rankCell(keyword.rank, keyword.change, row), row), 1);
    }
}

MockCompetitorTable::MockCompetitorTable(const QList<MockCompetitor> &rows, QWidget *parent)
    : QWidget(parent)
    , m_table(new MockTable({tr("App"), tr("Overlap"), tr("Keywords")}, this))
{
    vstack(this, 0)->addWidget(m_table);
    for (const MockCompetitor &competitor : rows) {
        QWidget *row = m_table->addRow(10);
        auto *cells = static_cast<QHBoxLayout *>(row->layout());
        cells->addWidget(new MockIcon(competitor.iconColor, 18, row));
        auto *name = new TintedLabel(competitor.name, Typography::systemFont(11.5, QFont::Medium),
                                     PaletteRole::primary, row);
        // The name ignores its own width hint and takes what the other parts leave: 18 + 54 + 62
        // plus three gaps of 10 make 164, so a row 400 wide leaves 236. A long name therefore
        // cannot push the bar out of place.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        cells->addWidget(name, 1);
        // Dividing by 100.0 keeps the fraction; integer division would turn any overlap below 100
        // into 0. An overlap of 50 fills 27 of the 54 points.
        cells->addWidget(new MockBar(competitor.overlap / 100.0, PaletteRole::accent, 54, row));
        auto *shared = new TintedLabel(competitor.sharedTerms, Typography::systemFont(10), PaletteRole::secondary, row);
        // With a fixed width here the bars line up from row to row, however long the shared terms
        // are.
        shared->setFixedWidth(62);
        shared->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cells->addWidget(shared);
    }
}

MockTrendingList::MockTrendingList(const QList<MockTrend> &rows, QWidget *parent)
    : QWidget(parent)
    , m_table(new MockTable({}, this))
{
    // The empty title list above makes a table without a header, so the rows begin at the top
    // edge.
    vstack(this, 0)->addWidget(m_table);
    for (const MockTrend &trend : rows) {
        QWidget *row = m_table->addRow(10);
        auto *cells = static_cast<QHBoxLayout *>(row->layout());
        cells->addWidget(new SymbolMark(QStringLiteral("flame.fill"), 10, PaletteRole::attention, row));
        auto *term = new TintedLabel(trend.term, Typography::systemFont(11.5, QFont::Medium), PaletteRole::primary, row);
        // As in the competitor table, the term gives way so that the bar and the plus mark keep
        // their places at the trailing edge.
        term->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        cells->addWidget(term, 1);
        // The score is already a fraction and is not divided: 0.5 fills 27 points.
        cells->addWidget(new MockBar(trend.score, PaletteRole::good, 54, row));
        cells->addWidget(new SymbolMark(QStringLiteral("plus.circle"), 11, PaletteRole::secondary, row));
    }
}

MockCategoryTable::MockCategoryTable(const QList<MockCategory> &rows, QWidget *parent)
    : QWidget(parent)
    , m_table(new MockTable({tr("Category"), tr("Demand"), tr("Compared"), tr("Top 100 Rev")}, this))
{
    vstack(this, 0)->addWidget(m_table);
    for (const MockCategory &category : rows) {
        QWidget *row = m_table->addRow();
        auto *cells = static_cast<QHBoxLayout *>(row->layout());
        cells->addWidget(equalCell(new TintedLabel(category.category, Typography::systemFont(11.5, QFont::Medium),
                                                   PaletteRole::primary),
                                   row),
                         1);
        cells->addWidget(equalCell(new MockRing(category.demand, PaletteRole::good), row), 1);
        // The bar keeps its fixed width of 54 inside the wider cell, because equalCell() aligns
        // its content to the left and puts the stretch after it.
        cells->addWidget(equalCell(new MockBar(category.compared, PaletteRole::accent, 54), row), 1);
        cells->addWidget(equalCell(new TintedLabel(category.revenue, Typography::systemFont(11, QFont::DemiBold),
                                                   PaletteRole::good),
                                   row),
                         1);
    }
}

QString MockKeywordDetail::ratingText(int position)
{
    // Position 0 gives 4.8 and position 1 gives 4.7. The result reads as a rating for positions 0
    // to 8, so a longer ranking needs another formula.
    return QStringLiteral("★ 4.%1").arg(8 - position);
}

MockKeywordDetail::MockKeywordDetail(QWidget *parent)
    : QWidget(parent)
{
    auto *column = vstack(this, 10);

    auto *heading = new QWidget(this);
    auto *headingRow = hstack(heading, 8);
    // The sample keyword and the app names below are the same in every language; the headings and
    // gauge labels are translated.
    headingRow->addWidget(new TintedLabel(QStringLiteral("habit tracker"), Typography::systemFont(13, QFont::Bold),
                                          PaletteRole::primary, heading));
    // The badge has its own small layout, so its padding sets its size around the rank.
    auto *badge = new FilledShape({PaletteRole::accent, 0.12}, heading);
    hstack(badge, 0, {6, 2, 6, 2})
        ->addWidget(new TintedLabel(QStringLiteral("#6"), Typography::systemFont(10, QFont::DemiBold),
                                    PaletteRole::accent, badge));
    headingRow->addWidget(badge);
    headingRow->addStretch(1);
    column->addWidget(heading);

    struct Gauge
    {
        int value;
        PaletteRole colour;
        QString label;
    };
    // The values are plain samples with no link between them; the opportunity is not worked out
    // from the other two.
    const QList<Gauge> gauges{{78, PaletteRole::good, tr("Demand")},
                              {41, PaletteRole::fair, tr("Difficulty")},
                              {71, PaletteRole::good, tr("Opportunity")}};
    auto *gaugeRow = new QWidget(this);
    auto *gaugeLayout = hstack(gaugeRow, 14);
    for (const Gauge &gauge : gauges) {
        auto *box = new QWidget(gaugeRow);
        auto *stack = vstack(box, 3);
        // Ring and label are centred in a box as wide as the wider of the two, so a longer
        // translation widens its box and the ring stays in the middle.
        stack->addWidget(new MockRing(gauge.value, gauge.colour, box), 0, Qt::AlignHCenter);
        stack->addWidget(new TintedLabel(gauge.label, Typography::systemFont(9), PaletteRole::secondary, box), 0,
                         Qt::AlignHCenter);
        gaugeLayout->addWidget(box);
    }
    // Keeps the three gauges together at the leading edge instead of spreading them over the
    // width.
    gaugeLayout->addStretch(1);
    column->addWidget(gaugeRow);

    auto *section = new TintedLabel(tr("APPS IN RANKING"), Typography::systemFont(8.5, QFont::DemiBold),
                                    PaletteRole::tertiary, this);
    section->setContentsMargins(0, 2, 0, 0);
    column->addWidget(section);

    // The third value, the selected flag, has no effect here, since the loop reads just the name
    // and the colour.
    const QList<MockApp> ranking{{QStringLiteral("Daybeads"), namedColor(NamedColor::orange), false},
                                 {QStringLiteral("Questling"), namedColor(NamedColor::purple), false}};
    for (int i = 0; i < ranking.size(); ++i) {
        auto *row = new QWidget(this);
        auto *cells = hstack(row, 8, {0, 3, 0, 3});
        // The shown position counts from 1, while ratingText() below takes the index from 0.
        auto *position = new TintedLabel(QStringLiteral("#%1").arg(i + 1), Typography::systemFont(10, QFont::DemiBold),
                                         PaletteRole::secondary, row);
        // The fixed width makes the icons start at the same place whatever the number's width.
        position->setFixedWidth(20);
        cells->addWidget(position);
        cells->addWidget(new MockIcon(ranking[i].iconColor, 16, row));
        cells->addWidget(new TintedLabel(ranking[i].name, Typography::systemFont(11), PaletteRole::primary, row));
        cells->addStretch(1);
        cells->addWidget(new TintedLabel(ratingText(i), Typography::systemFont(10), PaletteRole::secondary, row));
        column->addWidget(row);
    }
}

} // namespace Velmora::Views
