/*
 * Lays out one fixed-height line for a market term: the elided name, three small labelled bars,
 * and a trailing figure over its caption. The constructor does all the work from the term it is
 * given and keeps no copy in a member, so a row cannot follow later changes and new figures need a
 * new row. The file-local gauge() builds each label and bar pair and asks gaugeHelp() for the
 * tooltip, which ties the short labels in the constructor to the keys of its table.
 */
#include "Views/Rankings/MarketTermRow.h"

#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/MetricBar.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/MarketGrades.h"
#include "Views/Rankings/ResearchPanels.h"

#include <QHBoxLayout>
#include <QHash>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// A short label over its bar, the label's full name as the help of both.
QWidget *gauge(const QString &label, int figure, ThemeColor colour, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *name = new ThemedLabel(label, 10, QFont::Normal, PaletteRole::secondary, box);
    name->setFixedWidth(26);
    row->addWidget(name);
    row->addWidget(new MetricBar(figure, colour, 70.0, true, box));
    box->setToolTip(MarketTermRow::gaugeHelp(label));
    return box;
}

} // namespace

QString MarketTermRow::gaugeHelp(const QString &label)
{
    // Built on the first call and reused by later ones. A label missing here still gets a tooltip,
    // namely its own text.
    static const QHash<QString, QString> names = {
        {QStringLiteral("Dem"), QStringLiteral("Demand")},
        {QStringLiteral("Pop"), QStringLiteral("Popularity")},
        {QStringLiteral("Diff"), QStringLiteral("Difficulty")},
    };
    return names.value(label, label);
}

MarketTermRow::MarketTermRow(const Research::MarketTerm &term, QWidget *parent) : QWidget(parent)
{
    setFixedHeight(rowHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(14);
    auto *text = new ThemedLabel(term.term, 12.5, QFont::Medium, PaletteRole::primary, this);
    text->setObjectName(QStringLiteral("termText"));
    text->setFixedWidth(150);
    // The cut is measured with the label's own font, so the label has to exist first. The 150 must
    // match the fixed width set above, and the tooltip keeps the full term readable when it is
    // cut.
    text->setText(Typography::elided(text->font(), term.term, 150));
    text->setToolTip(term.term);
    row->addWidget(text);
    row->addWidget(gauge(QStringLiteral("Dem"), term.demand, demandGrade(term.demand).colour, this));
    row->addWidget(gauge(QStringLiteral("Pop"), term.popularity, popularityColour(term.popularity), this));
    row->addWidget(gauge(QStringLiteral("Diff"), term.difficulty, competitionGrade(term.difficulty).colour, this));
    row->addStretch(1);

    // Computed once, so the printed figure and its colour come from the same number.
    const int opportunity = term.opportunity();
    auto *trailing = new QVBoxLayout;
    trailing->setSpacing(0);
    trailing->addStretch(1);
    auto *figure = new ThemedLabel(QString::number(opportunity), 13, QFont::Bold,
                                   opportunityGrade(opportunity).colour, this);
    figure->setObjectName(QStringLiteral("opportunity"));
    figure->setAlignment(Qt::AlignCenter);
    trailing->addWidget(figure, 0, Qt::AlignHCenter);
    trailing->addWidget(new ThemedLabel(tr("opportunity"), 9, QFont::Normal, PaletteRole::tertiary, this), 0,
                        Qt::AlignHCenter);
    trailing->addStretch(1);
    row->addLayout(trailing);
}

void MarketTermRow::paintEvent(QPaintEvent *)
{
    paintBottomLine(this);
}

} // namespace Velmora::Views
