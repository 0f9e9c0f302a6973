/*
 * Builds and paints two rounded cards from values prepared elsewhere: a totals card that can be
 * refilled and a tinted card whose content is fixed at construction. The totals card keeps the
 * values it was given and derives its label fonts, colours and shortened text from them in one
 * restyling step, which runs again on new values, a resize or a palette change. Both cards leave
 * their text to child labels, so their paint handlers draw just the background and border.
 */
#include "Views/SearchAds/ReportCards.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/SearchAds/AdsCommon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace Velmora::Views {
namespace {

// A where-to-act card is filled with its tone at this opacity.
constexpr qreal cardFillOpacity = 0.07;

} // namespace

StatCard::StatCard(QWidget *parent)
    : QWidget(parent), m_title(new QLabel(this)), m_value(new QLabel(this)), m_caption(new QLabel(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(5);
    // Plain text shows characters such as "<" literally. The minimum width of 1 lets a label
    // become narrower than its text, so long text can't hold the card wide.
    for (QLabel *label : {m_title, m_value, m_caption}) {
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(1);
        column->addWidget(label);
    }
    // An explicit minimum takes precedence over the one the layout derives from its children, so a
    // row of cards can be squeezed.
    setMinimumWidth(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    restyle();
}

StatCard::~StatCard() = default;

void StatCard::setCard(const SearchAdsReport::StatCardText &card)
{
    // The values stay as given, so card() returns the title without the capitals. The value label
    // isn't set here because its text depends on the width and is written by restyle().
    m_card = card;
    m_title->setText(card.title.toUpper());
    m_caption->setText(card.caption);
    restyle();
}

void StatCard::restyle()
{
    const QPalette pal = palette();
    const auto paint = [](QLabel *label, const QFont &font, const QColor &colour) {
        label->setFont(font);
        // Starting from the label's own palette changes the text colour and leaves its other roles
        // alone.
        QPalette own = label->palette();
        own.setColor(QPalette::WindowText, colour);
        label->setPalette(own);
    };
    paint(m_title, Typography::systemFont(10.5, QFont::DemiBold), Palette::secondary(pal));
    paint(m_caption, Typography::systemFont(11), Palette::tertiary(pal));
    // The value shrinks to 0.6 of its size before it would need a second line.
    const QFont valueFont = Typography::fitted(Typography::systemFont(22, QFont::Bold), m_card.value,
                                               std::max(1, contentsRect().width() - 28), 0.6, true);
    paint(m_value, valueFont, m_card.blue ? asaBlue() : Palette::primary(pal));
    // The text comes from m_card, not from the label, so a card that grows again gets back what
    // was cut. The 28 is the left and right margin of 14 each, and std::max keeps the width
    // positive: a card 10 wide would otherwise give -18.
    m_value->setText(Typography::elided(valueFont, m_card.value, std::max(1, width() - 28)));
}

void StatCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    restyle();
}

void StatCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // restyle() sets palettes on the child labels, not on the card, so it doesn't bring control
    // back here.
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void StatCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on its path. Moving the edge in by 0.5 makes the left border cover x
    // from 0 to 1, a whole pixel inside the widget.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(Palette::withOpacity(Palette::primary(palette()), 0.03));
    painter.setPen(QPen(Palette::subtleFill(palette()), 1));
    painter.drawRoundedRect(shape, 12, 12);
}

QColor WhereToActCard::toneColour(SearchAdsReport::CardTone tone)
{
    switch (tone) {
    case SearchAdsReport::CardTone::attention:
        return Palette::attention();
    case SearchAdsReport::CardTone::poor:
        return Palette::poor();
    case SearchAdsReport::CardTone::good:
        return Palette::good();
    }
    // Reached just for a value outside the enumerators, since each tone returns above.
    return Palette::good();
}

WhereToActCard::WhereToActCard(const SearchAdsReport::ActCard &card, QWidget *parent) : QWidget(parent), m_card(card)
{
    const QColor tone = toneColour(card.tone);
    const QPalette pal = palette();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(9);
    auto *header = new QHBoxLayout;
    header->setSpacing(7);
    header->addWidget(symbolLabel(card.symbol, 12, tone, this));
    header->addWidget(adsLabel(card.title, Typography::systemFont(12, QFont::DemiBold), Palette::primary(pal), this), 1);
    column->addLayout(header);
    // The headline receives the same opacity that paintEvent fills with; sharing the constant
    // keeps the two equal.
    column->addWidget(readableLabel(card.headline, Typography::systemFont(20, QFont::Bold), tone, this, cardFillOpacity));
    column->addWidget(wrappingLabel(card.caption, Typography::systemFont(11), Palette::secondary(pal), this));
    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(0, 2, 0, 0);
    lines->setSpacing(4);
    for (const auto &[name, detail] : card.lines) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        QLabel *nameLabel = adsLabel(name, Typography::systemFont(11, QFont::Medium), Palette::primary(pal), this);
        // The name takes the spare width and is the part that gives way in a narrow card, ahead of
        // the detail beside it.
        nameLabel->setMinimumWidth(1);
        line->addWidget(nameLabel, 1);
        line->addSpacing(6);
        line->addWidget(adsLabel(detail, Typography::systemFont(10.5), Palette::secondary(pal), this));
        lines->addLayout(line);
    }
    column->addLayout(lines);
    // Spare height collects below the lines, so cards of equal height keep their content at the
    // top.
    column->addStretch(1);
    setMinimumWidth(10);
}

WhereToActCard::~WhereToActCard() = default;

void WhereToActCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tone = toneColour(m_card.tone);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(Palette::withOpacity(tone, cardFillOpacity));
    painter.setPen(QPen(Palette::withOpacity(tone, 0.25), 1));
    painter.drawRoundedRect(shape, 12, 12);
}

} // namespace Velmora::Views
