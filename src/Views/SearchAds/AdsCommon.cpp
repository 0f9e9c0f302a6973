/*
 * Gathers the helpers the Apple Ads views share: the usability test, amount parsing and
 * formatting, and factories for labels, symbols and centred messages. The label factories bind
 * their colour to the palette instead of setting it once, so text follows a change of appearance.
 * A plain colour passed in is matched against the palette of the parent, or of the application
 * when there is none, so callers should read it from that same palette.
 */
#include "Views/SearchAds/AdsCommon.h"

#include "SearchAds/ASAMoney.h"
#include "SearchAds/ASAStore.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Placement.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/ThemeBinding.h"
#include "Views/Kit/Typography.h"
#include "Views/Kit/WrappingLabel.h"

#include <QApplication>
#include <QEvent>

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <QPushButton>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace Velmora::Views {

QString billingAndPaymentUrl()
{
    return QStringLiteral("https://ads.apple.com/app-store");
}

bool adsUsable(const SearchAds::ASAStore &asa)
{
    // All three must hold at once: a store that is still connected but switched off, or lacks a
    // credential, does not count.
    return asa.enabled() && asa.state().kind == SearchAds::ASAStore::ConnectionState::Kind::connected
           && asa.credentials().isComplete();
}

// Grouped numbers are refused rather than guessed at: "1,234.50" becomes "1.234.50", parsing stops
// at the second point, and the leftover gives none. "2,5" gives 2.5. A minus sign is accepted, so
// callers check the range themselves.
std::optional<double> readDecimal(const QString &text)
{
    QString pointed = text;
    pointed.replace(QLatin1Char(','), QLatin1Char('.'));
    const QByteArray bytes = pointed.toUtf8();
    // Empty text needs its own test, because strtod would stop at the start, which is also the
    // end, and pass as 0. Leading spaces are tested because strtod skips them. The cast keeps
    // UTF-8 bytes above 127 within the range isspace accepts.
    if (bytes.isEmpty() || bytes.contains('\0') || std::isspace(static_cast<unsigned char>(bytes.front())))
        return std::nullopt;
    // strtod_l with the C locale: the user's locale never changes what a point means.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    // The end pointer must reach the last byte, so "12abc" fails, as does text with no number at
    // all. An overflow such as "1e999" comes back infinite and is refused too.
    if (end != bytes.constData() + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString adMoneyText(double amount, const QString &currency)
{
    // The unrounded amount decides: 99.5 is given two fraction digits, 100 none.
    return SearchAds::currencyText(currency, amount, amount < 100 ? 2 : 0);
}

QColor asaBlue()
{
    return QColor::fromRgbF(0.2f, 0.52f, 0.96f);
}

namespace {

// The palette a colour handed to these helpers was read from: the parent's, or the application's.
QPalette paletteOf(const QWidget *parent)
{
    return parent ? parent->palette() : QApplication::palette();
}

// A symbol redrawn in its colour whenever the palette changes.
class SymbolLabel final : public QLabel
{
public:
    SymbolLabel(const QString &symbol, qreal side, ThemeColor colour, QWidget *parent)
        : QLabel(parent), m_symbol(symbol), m_side(side), m_colour(colour)
    {
        // A fractional side is rounded up so the symbol is not clipped: 10.5 gives a label 11
        // points square.
        setFixedSize(int(std::ceil(side)), int(std::ceil(side)));
        setAlignment(Qt::AlignCenter);
        render();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        // Moving to another parent can bring in a different inherited palette, so that redraws the
        // symbol as well.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
            render();
    }

private:
    void render()
    {
        const qreal dpr = devicePixelRatioF();
        // The colour is resolved at each drawing, from the label's own current palette; a stored
        // QColor would stay with the old appearance.
        QPixmap pixmap = QPixmap::fromImage(Symbols::image(m_symbol, m_side, m_colour.resolve(palette()), dpr));
        pixmap.setDevicePixelRatio(dpr);
        setPixmap(pixmap);
    }

    QString m_symbol;
    qreal m_side;
    ThemeColor m_colour;
};

void styleLabel(QLabel *label, const QFont &font, const QColor &colour, const QWidget *parent)
{
    label->setFont(font);
    // QLabel otherwise detects rich text by itself, and a name containing tags would be shown as
    // markup.
    label->setTextFormat(Qt::PlainText);
    // A colour read from the palette keeps following the appearance.
    bindTextColour(label, themeColourOf(colour, paletteOf(parent)));
}

} // namespace

QLabel *adsLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    styleLabel(label, font, colour, parent);
    return label;
}

QLabel *wrappingLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent, int maxWidth,
                      bool centred)
{
    auto *label = new WrappingLabel(text, parent);
    styleLabel(label, font, colour, parent);
    // A width of 0 sets no limit and leaves the label to its layout.
    if (maxWidth > 0)
        label->setMaximumWidth(maxWidth);
    label->setAlignment(centred ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLabel *readableLabel(const QString &text, const QFont &font, const QColor &hue, QWidget *parent, qreal fillOpacity,
                      bool wraps)
{
    // This does not go through styleLabel, because the colour shown is computed from the hue
    // rather than being the hue itself.
    QLabel *label = wraps ? new WrappingLabel(text, parent) : new QLabel(text, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    if (wraps)
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    bindReadableText(label, hue, fillOpacity);
    return label;
}

void bindReadableText(QLabel *label, const QColor &hue, qreal fillOpacity)
{
    // The hue and opacity are captured by value, since the binding is used after this call has
    // returned.
    bindTextColour(label, [hue, fillOpacity](const QPalette &inherited) {
        return Palette::textOnTint(hue, fillOpacity, inherited);
    });
}

QLabel *symbolLabel(const QString &symbol, qreal side, const QColor &colour, QWidget *parent)
{
    return new SymbolLabel(symbol, side, themeColourOf(colour, paletteOf(parent)), parent);
}

QWidget *centredMessage(const QString &symbol, qreal symbolSide, const QColor &symbolColour, const QString &title,
                        const QFont &titleFont, const QString &text, int textWidth, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setSpacing(10);
    // This stretch and the matching one at the end share the spare height, which centres the
    // message vertically.
    column->addStretch(1);
    if (!symbol.isEmpty())
        column->addWidget(symbolLabel(symbol, symbolSide, symbolColour, box), 0, Qt::AlignHCenter);
    // Colours are read from box, which is also the parent handed to the label, so they are matched
    // against the palette they came from.
    if (!title.isEmpty())
        column->addWidget(adsLabel(title, titleFont, Palette::primary(box->palette()), box), 0, Qt::AlignHCenter);
    if (!text.isEmpty()) {
        QLabel *body = wrappingLabel(text, Typography::systemFont(12), Palette::secondary(box->palette()), box,
                                     textWidth, true);
        column->addWidget(body, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return box;
}

void showBelow(QWidget *popover, QWidget *anchor)
{
    // Placed before it is shown, so the popover does not first appear somewhere else and jump.
    placeBelow(popover, anchor);
    popover->show();
}


} // namespace Velmora::Views
