/*
 * Supplies the base behaviour of a market source, with no figures and no loads, while
 * loadsInFlight counts through the virtual isLoading and so follows whatever a subclass reports.
 */
#include "Views/Keywords/KeywordMarketSource.h"

#include "Model/Keyword.h"

namespace Velmora::Views {

std::optional<MonetizationFigures> KeywordMarketSource::figures(const QString &, const QString &) const
{
    return std::nullopt;
}

bool KeywordMarketSource::isLoading(const QString &, const QString &) const
{
    return false;
}

void KeywordMarketSource::load(const QString &, const QString &) {}

int KeywordMarketSource::loadsInFlight(const QList<Model::Keyword *> &keywords) const
{
    int count = 0;
    for (const Model::Keyword *keyword : keywords) {
        // Null entries are skipped, and a keyword listed twice counts twice.
        if (keyword && isLoading(keyword->text(), keyword->countryCode()))
            ++count;
    }
    return count;
}

} // namespace Velmora::Views
