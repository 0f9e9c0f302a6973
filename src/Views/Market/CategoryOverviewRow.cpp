/*
 * Draws one category as a row of named cells and the small scale that sets its audience against
 * the largest. setCategory() rebuilds the cell boxes for the given widths and then calls
 * refresh(), which reads the summary from the market store and fills each box through fill() or
 * fillMissing(). Those two also record what each cell shows, for cellState() and cellText() to
 * report. The largest audience comes from the caller and stays as it is until the next
 * setCategory(). Mouse and keyboard both open the category through the button's clicked signal.
 */
#include "Views/Market/CategoryOverviewRow.h"

#include "Model/Currency.h"
#include "Research/MarketStore.h"
#include "Services/MetricRounding.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/Format.h"
#include "Views/Kit/MetricBar.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/RankingIconsRow.h"
#include "Views/Kit/RingGauge.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/RankedAppParts.h"
#include "Views/Rankings/ResearchPanels.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace Velmora::Views {

namespace {

constexpr int ringSize = 28;
constexpr int topIconSide = 20;
constexpr qreal hoverOpacity = 0.04;
// Shares of the largest audience, not positions: tickLeft() takes the root, so 0.01 lands a tenth
// of the way along.
constexpr double ticks[] = {0.01, 0.1, 0.5, 1.0};

QFont moneyFont()
{
    return Typography::systemFont(12, QFont::DemiBold);
}

} // namespace

AudienceScale::AudienceScale(double share, QWidget *parent) : QWidget(parent), m_share(share)
{
    setFixedSize(scaleWidth, scaleHeight);
}

// The travel is the width less the marker, so a full share ends flush with the right edge. In the
// default 58 the travel is 55, and a share of 0.25 gives 55 * 0.5 = 27.5. Shares of 0 or below
// stay at the left edge, and shares above 1 stop at the right.
double AudienceScale::markerLeft(double share, double width)
{
    const double travel = share > 0 ? std::min(std::sqrt(share), 1.0) : 0.0;
    return (width - markerWidth) * travel;
}

// A tick is 1 wide, so the last one starts at 57 of 58 and stays inside. The 1% tick starts at 57
// * 0.1 = 5.7.
double AudienceScale::tickLeft(double fraction, double width)
{
    return (width - 1) * std::sqrt(fraction);
}

// The order of drawing is the stacking order: track, then ticks, then the marker, which covers a
// tick it lands on.
void AudienceScale::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const qreal middle = height() / 2.0;
    QPainterPath track;
    track.addRoundedRect(QRectF(0, middle - 1.5, width(), 3), 1.5, 1.5);
    p.fillPath(track, Palette::track(pal));
    const QColor tick = Palette::withOpacity(Palette::primary(pal), 0.12);
    for (const double fraction : ticks)
        p.fillRect(QRectF(tickLeft(fraction, width()), middle - 3.5, 1, 7), tick);
    QPainterPath marker;
    marker.addRoundedRect(QRectF(markerLeft(m_share, width()), middle - 6.5, markerWidth, 13), 1.5, 1.5);
    p.fillPath(marker, Palette::accent(pal));
}

// Without a rating count above 0, the demand score is turned into one on a logarithmic scale: 50
// gives 10^4.25 - 1, about 17,782. Subtracting 1 makes a demand of 0 come out as 0. maxAudience()
// uses this same function, so a row and the maximum it is divided by are in the same unit.
double CategoryOverviewRow::audienceFigure(const Services::CategorySummary &summary)
{
    if (summary.audience && *summary.audience > 0)
        return *summary.audience;
    return std::pow(10.0, summary.demand / 100.0 * 8.5) - 1;
}

// Takes a fraction, not a percentage: 0.996 gives "100%", 0.368 gives "37%", 0.05 gives "5.0%" and
// 0.0004 gives "<0.1%". A share of 0 also reads "<0.1%".
QString CategoryOverviewRow::shareText(double share)
{
    const double percent = share * 100;
    if (percent >= 99.5)
        return QStringLiteral("100%");
    if (percent >= 10)
        return QString::number(Services::roundHalfAwayFromZero(percent)) + QLatin1Char('%');
    if (percent >= 0.1)
        return QString::asprintf("%.1f%%", percent);
    return QStringLiteral("<0.1%");
}

QString CategoryOverviewRow::comparedHelp(const Services::CategorySummary &summary, double share)
{
    const QString ratings = formatCompactCount(qint64(std::llround(audienceFigure(summary))));
    // The same limit as the 99.5 in shareText(), so a row that reads "100%" gets the text for the
    // largest category. More than one row can meet it.
    if (share >= 0.995)
        return tr("The largest category loaded: ") + ratings + tr(" combined ratings across its sampled top apps.");
    return ratings + tr(" combined ratings across this category's sampled top apps, which is ") + shareText(share)
           + tr(" of the largest category loaded. The marker sits on a square-root axis with ticks at 1%, 10%, 50% "
                "and 100%, which keeps the leaders apart without losing the small categories; the percentage is the "
                "real share.");
}

// The text depends on how many sampled apps have a price: 60 of 100 names both numbers, 100 of 100
// says all are covered, and an unset count gives a general sentence. Without a summary the text is
// empty, which leaves the cell with no tooltip.
QString CategoryOverviewRow::revenueHelp(const std::optional<Services::CategorySummary> &summary)
{
    if (!summary)
        return {};
    if (!summary->pricedApps)
        return tr("Estimated new revenue for this category's sampled top apps.");
    if (*summary->pricedApps < summary->appsSampled)
        return tr("Covers the ") + QString::number(*summary->pricedApps) + tr(" of ")
               + QString::number(summary->appsSampled)
               + tr(" sampled apps whose real price is known. The rest are being read now and will be included as "
                    "they arrive; none of them are guessed.");
    return tr("Covers all ") + QString::number(summary->appsSampled) + tr(" sampled apps.");
}

// The row has no cells until setCategory() builds them, and refresh() does nothing before that.
CategoryOverviewRow::CategoryOverviewRow(Store::Workspace &workspace, QWidget *parent)
    : QAbstractButton(parent), m_workspace(workspace)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(rowHeight);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(padding, 0, padding, 0);
    m_row->setSpacing(spacing);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: opening replaces the page that holds this row.
        if (const auto onOpen = m_onOpen)
            onOpen();
    });
}

QSize CategoryOverviewRow::sizeHint() const
{
    return {QWidget::sizeHint().width(), rowHeight};
}

// The fields are stored first because refresh(), called at the end, reads the genre, the largest
// audience and the layout from them.
void CategoryOverviewRow::setCategory(const Model::AppGenre &genre, double maxAudience, const OverviewLayout &layout)
{
    m_genre = genre;
    m_maxAudience = maxAudience;
    m_layout = layout;
    setAccessibleName(genre.name);
    // The cells are laid out anew for the widths; their contents come from refresh().
    while (QLayoutItem *item = m_row->takeAt(0)) {
        // takeAt() hands over the layout item but does not delete its widget, so both are deleted
        // here. Deleting a cell box also deletes the content inside it.
        delete item->widget();
        delete item;
    }
    // The hash still holds pointers to the boxes just deleted, so it is emptied before cellBox()
    // registers new ones.
    m_cells.clear();

    QWidget *name = cellBox(QStringLiteral("category"), layout.name);
    auto *nameRow = static_cast<QHBoxLayout *>(name->layout());
    nameRow->setSpacing(8);
    auto *symbol = new SymbolGlyph(genre.symbol, 12, PaletteRole::accent, name);
    symbol->setFixedWidth(18);
    nameRow->addWidget(symbol);
    auto *title = new ThemedLabel(QString(), 13, QFont::Medium, PaletteRole::primary, name);
    // Keeps a name with markup characters in it from being read as rich text.
    title->setTextFormat(Qt::PlainText);
    // The 26 is the 18 of the symbol plus the spacing of 8, so a name column of 200 leaves 174 for
    // the title.
    title->setText(Typography::elided(title->font(), genre.name, layout.name - 26));
    nameRow->addWidget(title, 1);
    // Stores the full name, while the label may show a shortened one.
    m_texts.insert(QStringLiteral("category"), genre.name);

    cellBox(QStringLiteral("demand"), layout.ring);
    cellBox(QStringLiteral("compared"), layout.compared);
    cellBox(QStringLiteral("difficulty"), layout.ring);
    cellBox(QStringLiteral("downloads"), layout.money);
    cellBox(QStringLiteral("revenue"), layout.money);
    cellBox(QStringLiteral("subscription"), layout.subs);
    QWidget *apps = cellBox(QStringLiteral("topApps"), layout.appsMin, true);
    apps->setMinimumWidth(layout.appsMin);
    // The chevron is not registered as a cell, so refresh() leaves it alone. It sits in m_row,
    // though, and goes with the rest at the next setCategory().
    m_row->addWidget(new SymbolGlyph(QStringLiteral("chevron.right"), 11, PaletteRole::tertiary, this));
    refresh();
}

// A stretching box ignores `width` and takes the space the fixed columns leave; the caller sets
// its minimum itself. `name` is the key under which fill() finds the box later.
QWidget *CategoryOverviewRow::cellBox(const QString &name, int width, bool stretches)
{
    auto *box = new QWidget(this);
    if (!stretches)
        box->setFixedWidth(width);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_row->addWidget(box, stretches ? 1 : 0);
    m_cells.insert(name, box);
    return box;
}

// Replaces whatever the box holds and takes over `content`, which the layout reparents to the box.
// `name` has to be one that cellBox() registered, as the box is used without a null check.
void CategoryOverviewRow::fill(const QString &name, QWidget *content, Qt::Alignment alignment, const QString &help)
{
    QWidget *box = m_cells.value(name);
    auto *layout = static_cast<QHBoxLayout *>(box->layout());
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A stretch before the content pushes it right, and one after it keeps it left. Centred
    // content gets neither stretch, only the alignment flag.
    if (alignment & Qt::AlignRight)
        layout->addStretch(1);
    layout->addWidget(content, 0, Qt::AlignVCenter | (alignment & Qt::AlignHCenter ? Qt::AlignHCenter : Qt::Alignment()));
    if (alignment & Qt::AlignLeft)
        layout->addStretch(1);
    box->setToolTip(help);
    m_states.insert(name, Cell::figure);
}

void CategoryOverviewRow::fillMissing(const QString &name, bool loading, Qt::Alignment alignment, const QString &help)
{
    QWidget *content = nullptr;
    if (loading)
        content = new MiniSpinner(m_cells.value(name));
    else
        content = new ThemedLabel(QStringLiteral("–"), 12, QFont::Normal, PaletteRole::tertiary, m_cells.value(name));
    fill(name, content, alignment, help);
    // Has to follow fill(), which marks the cell as a figure.
    m_states.insert(name, loading ? Cell::spinner : Cell::dash);
    m_texts.remove(name);
}

// All cells are filled from one copy of the summary, so they agree with each other. A figure that
// is present is shown even while a load runs; the spinner is only for one that is absent.
void CategoryOverviewRow::refresh()
{
    if (m_cells.isEmpty())
        return;
    const std::optional<Services::CategorySummary> summary = m_workspace.market.categorySummary(m_genre.id);
    const bool loading = m_workspace.market.isLoadingCategorySummary(m_genre.id);
    // m_texts is not cleared along with the states, because it also holds the name that
    // setCategory() stored. Cells that record a text overwrite it when filled and drop it in
    // fillMissing().
    m_states.clear();
    const auto text = [this](const QString &cell, const QString &value, const QFont &font, ThemeColor colour,
                             Qt::Alignment alignment, const QString &help = {}) {
        auto *label = new TextCell(value, font, colour, m_cells.value(cell));
        label->setTabular(true);
        fill(cell, label, alignment, help);
        m_texts.insert(cell, value);
    };

    if (summary)
        fill(QStringLiteral("demand"), RingGauge::demand(summary->demand, ringSize), Qt::AlignHCenter);
    else
        fillMissing(QStringLiteral("demand"), loading, Qt::AlignHCenter);

    // The second check keeps the division below from dividing by 0. After a refresh() alone the
    // maximum may be older than the summary, so the share can pass 1; the marker and the text both
    // stop at 100%.
    if (summary && summary->isComplete() && m_maxAudience > 0) {
        const double share = audienceFigure(*summary) / m_maxAudience;
        auto *compared = new QWidget(m_cells.value(QStringLiteral("compared")));
        auto *row = new QHBoxLayout(compared);
        row->setContentsMargins(0, 0, 0, 0);
        // This gap of 6 is subtracted again in the width of the percentage: a column of 90 leaves
        // 90 - 58 - 6 = 26 for it.
        row->setSpacing(6);
        row->addWidget(new AudienceScale(share, compared), 0, Qt::AlignVCenter);
        auto *percent = new TextCell(shareText(share), Typography::systemFont(10, QFont::Medium),
                                     PaletteRole::secondary, compared);
        percent->setTabular(true);
        // 44 points where the column has them; at its narrowest the share keeps what the scale leaves.
        percent->setFixedWidth(std::clamp(m_layout.compared - AudienceScale::scaleWidth - 6, 0, 44));
        row->addWidget(percent, 0, Qt::AlignVCenter);
        fill(QStringLiteral("compared"), compared, Qt::AlignLeft, comparedHelp(*summary, share));
        m_texts.insert(QStringLiteral("compared"), shareText(share));
    } else {
        fillMissing(QStringLiteral("compared"), loading, Qt::AlignLeft);
    }

    if (summary)
        fill(QStringLiteral("difficulty"), RingGauge::difficulty(summary->difficulty, ringSize), Qt::AlignHCenter);
    else
        fillMissing(QStringLiteral("difficulty"), loading, Qt::AlignHCenter);

    // A summary can exist without this estimate, so the cell can show a spinner or dash while its
    // neighbours show figures.
    if (summary && summary->estDailyDownloads)
        text(QStringLiteral("downloads"), QStringLiteral("~") + formatCompactCount(*summary->estDailyDownloads),
             moneyFont(), PaletteRole::secondary, Qt::AlignRight);
    else
        fillMissing(QStringLiteral("downloads"), loading, Qt::AlignRight);

    // Worked out before the branch because the missing cell carries the same explanation as the
    // figure.
    const QString revenueHelpText = revenueHelp(summary);
    if (summary && summary->estMonthlyRevenue) {
        // The currency follows the storefront selected at the time of the refresh, and the amount
        // is passed on without conversion.
        const auto currency = Model::Currency::ofStorefront(m_workspace.store.selectedCountry().code);
        text(QStringLiteral("revenue"), QStringLiteral("~") + formatMoney(*summary->estMonthlyRevenue, currency),
             moneyFont(), PaletteRole::good, Qt::AlignRight, revenueHelpText);
    } else {
        fillMissing(QStringLiteral("revenue"), loading, Qt::AlignRight, revenueHelpText);
    }

    // With no apps sampled, a share of 0% would look like a finding, so the cell counts as missing
    // instead.
    if (summary && summary->appsSampled > 0) {
        // The bar and the figure both use this rounded value, so they cannot disagree: 0.426 shows
        // as 43 in each.
        const int percent = Services::roundHalfAwayFromZero(summary->subscriptionShare * 100);
        auto *share = new QWidget(m_cells.value(QStringLiteral("subscription")));
        auto *row = new QHBoxLayout(share);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new MetricBar(percent, PaletteRole::accent, 60.0, false, share), 0, Qt::AlignVCenter);
        auto *figure = new TextCell(QString::number(percent) + QLatin1Char('%'),
                                    Typography::systemFont(11, QFont::Medium), PaletteRole::secondary, share);
        figure->setTabular(true);
        row->addWidget(figure, 0, Qt::AlignVCenter);
        fill(QStringLiteral("subscription"), share, Qt::AlignLeft);
        m_texts.insert(QStringLiteral("subscription"), QString::number(percent) + QLatin1Char('%'));
    } else {
        fillMissing(QStringLiteral("subscription"), loading, Qt::AlignLeft);
    }

    if (summary && !summary->topIcons.isEmpty()) {
        auto *icons = new RankingIconsRow(summary->topIcons, summary->appCount, topIconSide,
                                          m_cells.value(QStringLiteral("topApps")));
        fill(QStringLiteral("topApps"), icons, Qt::AlignLeft);
        icons->followParentWidth();
    } else {
        fillMissing(QStringLiteral("topApps"), loading, Qt::AlignLeft);
    }
}

// A name that is unknown or not filled yet reads as a dash.
CategoryOverviewRow::Cell CategoryOverviewRow::cellState(const QString &cell) const
{
    return m_states.value(cell, Cell::dash);
}

// Empty for a missing figure, and also for the rings and the app icons, which record no text.
QString CategoryOverviewRow::cellText(const QString &cell) const
{
    return m_texts.value(cell);
}

QString CategoryOverviewRow::cellHelp(const QString &cell) const
{
    const QWidget *box = m_cells.value(cell);
    return box ? box->toolTip() : QString();
}

// The inner block ends the painter before paintBottomLine() gets the widget, as Qt allows one
// active painter on a widget at a time.
void CategoryOverviewRow::paintEvent(QPaintEvent *)
{
    {
        QPainter p(this);
        if (m_hovering)
            p.fillRect(rect(), Palette::withOpacity(Palette::primary(palette()), hoverOpacity));
        if (hasFocus()) {
            QColor ring = Palette::accent(palette());
            p.setPen(QPen(ring, 1.5));
            // The inset of 1 keeps the 1.5 wide pen inside the row: it covers 0.25 to 1.75 from
            // the edge.
            p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }
    paintBottomLine(this);
}

void CategoryOverviewRow::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CategoryOverviewRow::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// QAbstractButton already handles the space bar. Return and Enter go through click() so that they
// take the same path as the mouse, and nothing touches the row afterwards, since opening may have
// replaced its page.
void CategoryOverviewRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace Velmora::Views
