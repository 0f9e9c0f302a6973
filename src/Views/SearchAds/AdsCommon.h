#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class QWidget;

namespace Velmora::SearchAds {
class ASAStore;
}

namespace Velmora::Views {

// Where "Billing and payment" leads: the Apple Ads web pages for apps.
QString billingAndPaymentUrl();

// Apple Ads counts as usable when it is switched on, connected and every credential is filled in.
// Every Apple Ads screen, sheet and menu entry decides by this one test.
bool adsUsable(const SearchAds::ASAStore &asa);

// An amount as typed: every "," read as ".", then the whole text parsed in the C locale. Empty
// text, a leading space or NUL, anything left over, and an amount that is not finite ("inf",
// "nan") give none.
std::optional<double> readDecimal(const QString &text);

// The Search Ads page's money: the currency style of the ISO code in the user's locale, two
// fraction digits below 100 and none from 100.
QString adMoneyText(double amount, const QString &currency);

// The page's blue.
QColor asaBlue();

// A label in the font and colour (also when it sits inside an editor's viewport).
QLabel *adsLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent);
// A wrapping label at most maxWidth wide (none: as wide as its column), lines centred or leading.
QLabel *wrappingLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent,
                      int maxWidth = 0, bool centred = false);
// A label in a hue made readable on what lies under it (see bindReadableText); wrapping, it is
// a wrapping label as wide as its column.
QLabel *readableLabel(const QString &text, const QFont &font, const QColor &hue, QWidget *parent,
                      qreal fillOpacity = 0, bool wraps = false);
// Text in the hue, darkened or lightened just enough to read on the fill it is painted on: the
// hue's own tint at fillOpacity over the window (0: the window itself). Worked out again whenever
// the palette changes, so the bright hues stay readable in either appearance. Bound again, the
// label takes the new hue.
void bindReadableText(QLabel *label, const QColor &hue, qreal fillOpacity = 0);
// A system symbol drawn side points square in the colour.
QLabel *symbolLabel(const QString &symbol, qreal side, const QColor &colour, QWidget *parent);
// A centred message: symbol, title and text stacked 10 points apart (an empty part is left out).
QWidget *centredMessage(const QString &symbol, qreal symbolSide, const QColor &symbolColour, const QString &title,
                        const QFont &titleFont, const QString &text, int textWidth, QWidget *parent);
// Opens a popover under the middle of its anchor.
void showBelow(QWidget *popover, QWidget *anchor);

} // namespace Velmora::Views
