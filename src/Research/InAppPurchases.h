#pragma once

#include "Model/AppStoreApp.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Research {

// One in-app purchase as a product page lists it.
struct IAPItem
{
    QString name;      // as the page shows it, 1 to 80 characters
    double price = 0;  // in the storefront's currency, above 0

    bool operator==(const IAPItem &) const = default;

    QJsonObject toJson() const;
    static IAPItem fromJson(const QJsonObject &object);
};

// The in-app purchases of one app. A page that gives no answer gives no AppIAPInfo at all.
struct AppIAPInfo
{
    bool hasIAP = false;
    QList<IAPItem> items; // priced purchases in page order, without repeats; may be empty with hasIAP

    bool operator==(const AppIAPInfo &) const = default;

    // {"hasIAP", "items"}, both required. Throws Support::JsonDecodeError naming the key.
    QJsonObject toJson() const;
    static AppIAPInfo fromJson(const QJsonObject &object);
};

// What the product page's "In-App Purchases" section says: yes with the priced purchases found in
// the first 6000 characters of the section, or no; none when the page has no such section or its
// answer is neither. Only the first section of the page is read.
std::optional<AppIAPInfo> readInAppPurchases(const QString &html);

// Whether a page fetched as the app's product page is one: it names the app (its link "/id<trackId>"
// or its name). A consent or error page served with success says nothing about the app.
bool isProductPageOf(const QString &html, const Model::AppStoreApp &app);

// The amount of a price text in any storefront's writing ("$4.99", "4,99 €", "1.299,00 €",
// "¥1,200", "₹1,00,000", "CHF 1'000.00"); JSON escapes in it are decoded first. A separator that
// repeats, or has other than one or two digits after it, groups digits; the last separator with
// one or two digits after it is the decimal mark. None when the text holds no amount above 0.
std::optional<double> parseIAPPrice(const QString &text);

} // namespace Velmora::Research
