/*
 * Draws the top of a listing report and the breakdown of its score. The headline and the breakdown
 * are both built once, with empty or zero content, and are then refilled in place by their
 * setReport, so widgets handed out earlier stay valid across reports. The breakdown's text and bar
 * lists are filled in the order of Listing::allARComponents, and lookups rely on that order.
 * Colours and wording come from shared helpers, so this code does layout, painting and the passing
 * on of values.
 */
#include "Views/Listing/AppRatingHeadline.h"

#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/RingGauge.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"
#include "Views/Listing/AppRatingParts.h"
#include "Views/Listing/AppRatingTexts.h"
#include "Views/Rankings/RankedAppParts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace Velmora::Views {

namespace {

// The score's movement as a small capsule: an arrow and by how much, in the direction's colour.
class TrendChipView final : public QWidget
{
public:
    explicit TrendChipView(QWidget *parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

    // An empty chip hides the widget. Since the number can gain or lose digits, the layout is
    // asked for a new width as well as a repaint.
    void setChip(const std::optional<TrendChip> &chip, const QString &help)
    {
        m_chip = chip;
        setToolTip(help);
        setVisible(chip.has_value());
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        // Left padding, symbol, gap, number and right padding. A number 14 wide gives 6 + 8.5 + 2
        // + 14 + 6 = 36.5, rounded up to 37 so that the last digit isn't cut.
        const qreal number = Typography::textWidth(numberFont(), text(), true);
        return QSize(int(std::ceil(6 + 8.5 + 2 + number + 6)), int(std::ceil(QFontMetricsF(numberFont()).height() + 4)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_chip)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = Palette::color(m_chip->colour, palette());
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::withOpacity(colour, 0.13));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        Symbols::draw(p, QRectF(6, (height() - 8.5) / 2, 8.5, 8.5), m_chip->symbol, 8.5, colour);
        p.setPen(Palette::textOnTint(colour, 0.13, palette()));
        p.setFont(numberFont());
        // The text starts after padding, symbol and gap, 6 + 8.5 + 2 = 16.5, so these figures must
        // change together with those in sizeHint.
        Typography::drawText(p, QRectF(6 + 8.5 + 2, 0, width() - 16.5, height()), Qt::AlignLeft | Qt::AlignVCenter,
                             text(), true);
    }

private:
    static QFont numberFont() { return Typography::systemFont(11, QFont::DemiBold); }
    QString text() const { return m_chip ? QString::number(m_chip->magnitude) : QString(); }

    std::optional<TrendChip> m_chip;
};

} // namespace

// Ring and texts are placeholders until setReport runs. The chip starts hidden because it has no
// movement to show yet.
AppRatingHeadline::AppRatingHeadline(QWidget *parent)
    : QWidget(parent),
      m_ring(new RingGauge(0, PaletteRole::poor, 84, std::nullopt, this)),
      m_title(new ThemedLabel(QString(), 15, QFont::DemiBold, PaletteRole::primary, this)),
      m_chip(new TrendChipView(this)),
      m_facts(wrappingLabel(QString(), 12.5, QFont::Normal, PaletteRole::secondary, this)),
      m_scope(wrappingLabel(QString(), 11, QFont::Normal, PaletteRole::secondary, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(5);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(7);
    titleRow->addWidget(m_title, 0, Qt::AlignVCenter);
    titleRow->addWidget(m_chip, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    column->addWidget(m_facts);
    column->addWidget(m_scope);
    row->addLayout(column, 1);
    m_chip->hide();
}

void AppRatingHeadline::setReport(const Listing::AppRatingReport &report, const std::optional<Listing::ARTrend> &trend,
                                  const QDateTime &now)
{
    m_ring->setValue(report.result.score);
    m_ring->setColor(bandRingColor(report.result.band));
    m_title->setText(bandTitle(report.result.band));
    // The cast holds because the constructor puts a TrendChipView in m_chip, whose type is local
    // to this file. The Views:: prefix is needed, as the member function trendChip() would
    // otherwise hide the free function. Without a trend the tooltip is cleared too.
    static_cast<TrendChipView *>(m_chip)->setChip(Views::trendChip(trend), trend ? trend->summary(now) : QString());
    m_facts->setText(factsLine(report));
    m_scope->setText(scopeLine(report.genre));
}

QString AppRatingHeadline::titleText() const
{
    return m_title->text();
}

QString AppRatingHeadline::factsText() const
{
    return m_facts->text();
}

QString AppRatingHeadline::scopeText() const
{
    return m_scope->text();
}

// Builds one block for each component: a line with label, share and value, then the bar, then the
// explanation. Values and bars are appended once per pass, so index i in both lists belongs to
// component i.
AppRatingComponents::AppRatingComponents(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(9);
    column->addWidget(new SectionLabel(tr("What the score is made of"), this));
    for (Listing::ARComponent component : Listing::allARComponents()) {
        auto *block = new QVBoxLayout;
        block->setSpacing(3);
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(new ThemedLabel(Listing::label(component), 12, QFont::Medium, PaletteRole::primary, this), 0,
                        Qt::AlignVCenter);
        // The %1 is replaced and the second percent sign stays, so a share of 30 reads "30% of the
        // score".
        line->addWidget(new ThemedLabel(tr("%1% of the score").arg(componentShare(component)), 10.5, QFont::Normal,
                                        PaletteRole::secondary, this),
                        0, Qt::AlignVCenter);
        line->addStretch(1);
        auto *value = new TextCell(QStringLiteral("0"), Typography::systemFont(12, QFont::DemiBold), PaletteRole::poor, this);
        value->setTabular(true);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(value, 0, Qt::AlignVCenter);
        block->addLayout(line);
        auto *bar = new ScoreCapsuleBar(5, true, this);
        block->addWidget(bar);
        block->addWidget(wrappingLabel(Listing::explanation(component), 11.5, QFont::Normal, PaletteRole::secondary, this));
        column->addLayout(block);
        m_values.append(value);
        m_bars.append(bar);
    }
}

void AppRatingComponents::setReport(const Listing::AppRatingReport &report)
{
    const QList<Listing::ARComponent> &components = Listing::allARComponents();
    for (qsizetype index = 0; index < components.size(); ++index) {
        const int value = report.result.component(components.at(index));
        // One colour is picked from the value and given to both number and bar, so the two can't
        // disagree.
        const PaletteRole colour = scoreBandColor(value);
        m_values.at(index)->setText(QString::number(value));
        m_values.at(index)->setColor(colour);
        m_bars.at(index)->setFill(value, colour);
    }
}

TextCell *AppRatingComponents::valueLabel(Listing::ARComponent component) const
{
    // The component must be in allARComponents: indexOf gives -1 for a stranger, which is no valid
    // index for at().
    return m_values.at(Listing::allARComponents().indexOf(component));
}

ScoreCapsuleBar *AppRatingComponents::bar(Listing::ARComponent component) const
{
    return m_bars.at(Listing::allARComponents().indexOf(component));
}

} // namespace Velmora::Views
