/*
 * Reads in-app purchases out of a product page by searching its text for markers instead of
 * parsing the page. readInAppPurchases finds the section, takes its yes or no and, for a yes,
 * collects pairs of name and price text, which decodedJsonText turns into plain text and
 * parseIAPPrice into an amount. isProductPageOf is a separate test of whether the page belongs to
 * the app at all. The toJson and fromJson methods carry the results to and from JSON.
 */
#include "Research/InAppPurchases.h"

#include "Research/JsonList.h"
#include "Support/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace Velmora::Research {

namespace {

const QString sectionMarker = QStringLiteral(R"("title":"In-App Purchases","summary":")");
const QString sectionEndMarker = QStringLiteral(R"("$kind":"Annotation","title":")");
constexpr qsizetype purchaseWindow = 6000;

const QRegularExpression &purchasePattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\[\"([^\"]{1,80})\",\"([^\"]{1,20})\"\])"));
    return pattern;
}

// A capture of a JSON string as its text: "\u00a5" becomes "¥". A capture that is not valid JSON
// string content stays as it is.
QString decodedJsonText(const QString &captured)
{
    if (!captured.contains(QLatin1Char('\\')))
        return captured;
    // The brackets make the capture a one-element array, a complete document the parser can read.
    const QByteArray document = "[\"" + captured.toUtf8() + "\"]";
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError || !parsed.isArray() || !parsed.array().at(0).isString())
        return captured;
    return parsed.array().at(0).toString();
}

bool isAsciiDigit(QChar c)
{
    // QChar::isDigit would also accept digits of other scripts, which the number conversion in
    // parseIAPPrice does not read.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Marks written between digit groups or before decimals.
bool isSeparator(QChar c)
{
    switch (c.unicode()) {
    case '.': case ',': case '\'': case ' ':
    case 0x00A0: // no-break space
    case 0x2009: // thin space
    case 0x202F: // narrow no-break space
    case 0x2019: // right single quotation mark, as in 1’000
        return true;
    default:
        return false;
    }
}

// The first run of digits and the separators between them.
QString amountRun(const QString &text)
{
    // A separator belongs to the run only when a digit follows it directly. "4,99 €" therefore
    // gives "4,99" without the space, and "CHF 1'000.00" gives "1'000.00".
    qsizetype start = 0;
    while (start < text.size() && !isAsciiDigit(text.at(start)))
        ++start;
    qsizetype end = start;
    while (end < text.size()) {
        const QChar c = text.at(end);
        if (isAsciiDigit(c))
            ++end;
        else if (isSeparator(c) && end + 1 < text.size() && isAsciiDigit(text.at(end + 1)))
            ++end;
        else
            break;
    }
    return text.mid(start, end - start);
}

} // namespace

QJsonObject IAPItem::toJson() const
{
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("price"), price}};
}

IAPItem IAPItem::fromJson(const QJsonObject &object)
{
    return IAPItem{Support::requireString(object, QStringLiteral("name")),
                   Support::requireDouble(object, QStringLiteral("price"))};
}

QJsonObject AppIAPInfo::toJson() const
{
    return QJsonObject{{QStringLiteral("hasIAP"), hasIAP}, {QStringLiteral("items"), encodeList(items)}};
}

AppIAPInfo AppIAPInfo::fromJson(const QJsonObject &object)
{
    AppIAPInfo info;
    info.hasIAP = Support::requireBool(object, QStringLiteral("hasIAP"));
    info.items = Support::inJsonPath(QStringLiteral("items"), [&] {
        return decodeList<IAPItem>(Support::requireArray(object, QStringLiteral("items")));
    });
    return info;
}

std::optional<AppIAPInfo> readInAppPurchases(const QString &html)
{
    const qsizetype marker = html.indexOf(sectionMarker);
    if (marker < 0)
        return std::nullopt;
    const QStringView rest = QStringView(html).mid(marker + sectionMarker.size());
    if (rest.startsWith(QLatin1String("Yes"))) {
        QStringView window = rest.left(purchaseWindow);
        // Stops at the next annotation, so that its pairs are not taken for purchases of this
        // section.
        if (const qsizetype end = window.indexOf(sectionEndMarker); end >= 0)
            window = window.left(end);
        AppIAPInfo info{true, {}};
        QSet<QString> seen;
        auto matches = purchasePattern().globalMatch(window);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const QString name = decodedJsonText(match.captured(1));
            const QString priceText = decodedJsonText(match.captured(2));
            const auto price = parseIAPPrice(priceText);
            // The pattern fits any pair of short strings, so a pair whose second string holds no
            // amount above 0 is passed over.
            if (!price)
                continue;
            // The price text is part of the key, so one name sold at two prices stays in the list
            // twice.
            const QString key = name + priceText;
            if (seen.contains(key))
                continue;
            seen.insert(key);
            info.items.append(IAPItem{name, *price});
        }
        return info;
    }
    if (rest.startsWith(QLatin1String("No")))
        return AppIAPInfo{false, {}};
    return std::nullopt;
}

bool isProductPageOf(const QString &html, const Model::AppStoreApp &app)
{
    if (app.trackId >= 1) {
        const QString link = QStringLiteral("/id") + QString::number(app.trackId);
        for (qsizetype at = html.indexOf(link); at >= 0; at = html.indexOf(link, at + 1)) {
            // The character after the number must not be a digit, or app 123 would be found in
            // "/id1234". Such a hit only moves the search on to the next one.
            const qsizetype after = at + link.size();
            if (after >= html.size() || !html.at(after).isDigit())
                return true;
        }
    }
    const QString name = app.trackName.trimmed();
    // An empty name is refused because every text contains the empty string. The escaped form
    // finds names with characters such as an ampersand, which HTML writes differently.
    return !name.isEmpty() && (html.contains(name) || html.contains(name.toHtmlEscaped()));
}

std::optional<double> parseIAPPrice(const QString &text)
{
    const QString run = amountRun(decodedJsonText(text));
    if (run.isEmpty())
        return std::nullopt;
    // The decimal mark: the last separator, when it appears once and one or two digits follow it.
    qsizetype decimalAt = -1;
    // Only the last separator can be the decimal mark, so the loop ends there. In "1.299,00" the
    // comma has two digits after it and occurs once, which gives 1299.00; in "1,200" three digits
    // follow, which gives 1200.
    for (qsizetype i = run.size() - 1; i >= 0; --i) {
        if (!isSeparator(run.at(i)))
            continue;
        const qsizetype digitsAfter = run.size() - 1 - i;
        // The count rules out grouping marks near the end: "1,00,00" has two commas and reads as
        // 10000.
        if ((digitsAfter == 1 || digitsAfter == 2) && run.count(run.at(i)) == 1)
            decimalAt = i;
        break;
    }
    QString number;
    number.reserve(run.size());
    for (qsizetype i = 0; i < run.size(); ++i) {
        if (i == decimalAt)
            number.append(QLatin1Char('.'));
        else if (isAsciiDigit(run.at(i)))
            number.append(run.at(i));
    }
    bool ok = false;
    const double amount = number.toDouble(&ok);
    if (!ok || !std::isfinite(amount) || amount <= 0)
        return std::nullopt;
    return amount;
}

} // namespace Velmora::Research
