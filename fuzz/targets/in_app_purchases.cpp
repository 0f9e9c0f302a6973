// The in-app-purchase section of a downloaded product page, and the price texts in it. What is read
// keeps its own rules (named, priced above 0, none listed under a "no") and survives the workspace's
// JSON form. (Repeats are dropped by their text as the page writes it, so two writings of one price
// may both stay.)
#include "Research/InAppPurchases.h"

#include "FuzzSupport.h"

#include <cstdlib>

using namespace Velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString page = Fuzz::text(data, size);
    if (const auto info = Research::readInAppPurchases(page)) {
        for (const Research::IAPItem &item : info->items) {
            if (item.name.isEmpty() || item.name.size() > 80 || !(item.price > 0))
                std::abort();
        }
        if (!info->hasIAP && !info->items.isEmpty())
            std::abort();
        if (!(Research::AppIAPInfo::fromJson(info->toJson()) == *info))
            std::abort();
    }
    if (const auto price = Research::parseIAPPrice(page.left(64)); price && !(*price > 0))
        std::abort();
    Model::AppStoreApp app;
    app.trackId = 1234567;
    app.trackName = QStringLiteral("Calm Timer");
    Research::isProductPageOf(page, app);
    return 0;
}
