#include "Views/SearchAds/AdsCommon.h"

#include "SearchAds/ASAMoney.h"
#include "SearchAds/ASAStore.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <QPalette>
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
    return asa.enabled() && asa.state().kind == SearchAds::ASAStore::ConnectionState::Kind::connected
           && asa.credentials().isComplete();
}

std::optional<double> readDecimal(const QString &text)
{
    QString pointed = text;
    pointed.replace(QLatin1Char(','), QLatin1Char('.'));
    const QByteArray bytes = pointed.toUtf8();
    if (bytes.isEmpty() || bytes.contains('\0') || std::isspace(static_cast<unsigned char>(bytes.front())))
        return std::nullopt;
    // strtod_l with the C locale: the user's locale never changes what a point means.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    if (end != bytes.constData() + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString adMoneyText(double amount, const QString &currency)
{
    return SearchAds::currencyText(currency, amount, amount < 100 ? 2 : 0);
}

QColor asaBlue()
{
    return QColor::fromRgbF(0.2f, 0.52f, 0.96f);
}

QLabel *adsLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Text, colour);
    label->setPalette(pal);
    return label;
}

QLabel *wrappingLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent, int maxWidth,
                      bool centred)
{
    QLabel *label = adsLabel(text, font, colour, parent);
    label->setWordWrap(true);
    if (maxWidth > 0)
        label->setMaximumWidth(maxWidth);
    label->setAlignment(centred ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLabel *symbolLabel(const QString &symbol, qreal side, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    const qreal dpr = parent ? parent->devicePixelRatioF() : 1.0;
    QPixmap pixmap = QPixmap::fromImage(Symbols::image(symbol, side, colour, dpr));
    pixmap.setDevicePixelRatio(dpr);
    label->setPixmap(pixmap);
    label->setFixedSize(int(std::ceil(side)), int(std::ceil(side)));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget *centredMessage(const QString &symbol, qreal symbolSide, const QColor &symbolColour, const QString &title,
                        const QFont &titleFont, const QString &text, int textWidth, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setSpacing(10);
    column->addStretch(1);
    if (!symbol.isEmpty())
        column->addWidget(symbolLabel(symbol, symbolSide, symbolColour, box), 0, Qt::AlignHCenter);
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
    popover->adjustSize();
    popover->move(anchor->mapToGlobal(QPoint(anchor->width() / 2 - popover->width() / 2, anchor->height() + 4)));
    popover->show();
}

void makeProminent(QPushButton *button, const QColor &tint)
{
    QPalette prominent = button->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        prominent.setColor(group, QPalette::Button, tint);
        prominent.setColor(group, QPalette::ButtonText, Qt::white);
    }
    button->setPalette(prominent);
}

} // namespace Velmora::Views
