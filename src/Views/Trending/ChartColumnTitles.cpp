/*
 * Builds the title bar above one of two tables as a row of fixed-width frames around one name
 * title that has free space after it. The constructor picks the table and builds its row once; the
 * choice does not change later. Widths, paddings and spacings come from ChartColumns, which
 * ChartKeywordRow reads too, so a changed constant moves titles and keyword cells together. The
 * titles are child widgets, and painting adds just the background and the bottom line.
 */
#include "Views/Trending/ChartColumnTitles.h"

#include "Views/Kit/InfoLabel.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/RankedAppParts.h"
#include "Views/Rankings/RankingRow.h"

#include <QHBoxLayout>
#include <QPainter>

namespace Velmora::Views {

namespace {

// A fixed-width frame holding one title at its leading edge, or nothing (a clear area).
QWidget *fixedColumn(QWidget *title, int width, QWidget *parent)
{
    // The frame carries the width and the closing stretch takes what the title leaves over. With a
    // null title the stretch is alone and the frame still holds its place in the row.
    auto *frame = new QWidget(parent);
    frame->setFixedWidth(width);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (title) {
        // Callers create the title as a child of the bar; from here on the frame owns it.
        title->setParent(frame);
        layout->addWidget(title, 0, Qt::AlignLeft | Qt::AlignVCenter);
    }
    layout->addStretch(1);
    return frame;
}

QWidget *rankTitle(QWidget *parent)
{
    return new TextCell(QStringLiteral("#"), Typography::systemFont(12, QFont::DemiBold), PaletteRole::secondary, parent);
}

InfoLabel *helpTitle(const QString &title, const QString &help, QWidget *parent)
{
    return new InfoLabel(title, std::nullopt, help, InfoLabel::SortState::none, parent);
}

} // namespace

ChartColumnTitles::ChartColumnTitles(Table table, QWidget *parent) : QWidget(parent), m_table(table)
{
    setFixedHeight(ChartColumns::headerHeight);
    if (table == Table::apps)
        buildApps();
    else
        buildKeywords();
}

void ChartColumnTitles::buildApps()
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(ChartColumns::appPadding, 0, ChartColumns::appPadding, 0);
    row->setSpacing(ChartColumns::appSpacing);
    row->addWidget(fixedColumn(rankTitle(this), ChartColumns::appRank, this));
    // No title, but the frame must stay: without it the name title would start 43 further left,
    // the icon's 32 plus the spacing of 11.
    row->addWidget(fixedColumn(nullptr, ChartColumns::appIcon, this));
    row->addWidget(helpTitle(tr("App"), tr("The app and its developer. Click a row to see the keywords it ranks for."), this),
                   0, Qt::AlignLeft | Qt::AlignVCenter);
    // Adds 6 to the usual spacing as the least gap after the name title. The stretch then takes
    // the free width and pushes the remaining columns to the trailing edge.
    row->addSpacing(ChartColumns::appNameGap);
    row->addStretch(1);
    row->addWidget(fixedColumn(helpTitle(tr("Category"), tr("The app's primary App Store category."), this),
                               ChartColumns::appCategory, this));
    row->addWidget(fixedColumn(helpTitle(tr("Price"), tr("The app's listed price, or Free if it is a free download."), this),
                               ChartColumns::appPrice, this));
    row->addWidget(fixedColumn(helpTitle(tr("Rating"),
                                         tr("Average App Store rating, with the total number of ratings in parentheses."),
                                         this),
                               ChartColumns::appRating, this));
    row->addWidget(fixedColumn(nullptr, ChartColumns::appAction, this));
}

void ChartColumnTitles::buildKeywords()
{
    // Order, spacing and padding must match the row built in the ChartKeywordRow constructor.
    // Apart from the name title both take 208: padding 32, columns 26 + 88 + 26, and three gaps of
    // 12.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(ChartColumns::keywordPadding, 0, ChartColumns::keywordPadding, 0);
    row->setSpacing(ChartColumns::keywordSpacing);
    row->addWidget(fixedColumn(rankTitle(this), ChartColumns::keywordRank, this));
    row->addWidget(helpTitle(tr("Keyword"), tr("A search term the top charting apps are built around."), this), 0,
                   Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(fixedColumn(helpTitle(tr("Apps"), tr("How many of the top charting apps target this term."), this),
                               ChartColumns::keywordApps, this));
    row->addWidget(fixedColumn(nullptr, ChartColumns::keywordButton, this));
}

void ChartColumnTitles::paintEvent(QPaintEvent *)
{
    // The background goes first, or it would cover the line. The painter is opened after that
    // call, as a widget may have one active painter at a time.
    paintBarMaterial(this);
    QPainter p(this);
    // Half a logical pixel high, which is one device pixel at a scale of 2; in a bar 32 high it
    // runs from 31.5 to 32.
    p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Palette::subtleFill(palette()));
}

} // namespace Velmora::Views
