#pragma once

#include "SearchAds/ASAValues.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Model {
class Keyword;
}

namespace Velmora::Views {

// What the Search Ads page derives from one performance read: the sections and orders of its
// toolbar, the state it shows, its totals, the where-to-act lists and the table's order. Plain
// functions of their inputs, so the page only draws them.
namespace SearchAdsReport {

enum class Section { report, manage };
enum class Sort { spend, installs, cpi, impressions };

QList<Section> allSections();
QString rawValue(Section section); // "Search Terms", "Campaigns"
std::optional<Section> sectionFromRawValue(const QString &raw);
QList<Sort> allSorts();
QString rawValue(Sort sort); // "Spend", "Installs", "Cost / install", "Impressions"
std::optional<Sort> sortFromRawValue(const QString &raw);

// What the report section shows, in this precedence.
enum class PageState { campaigns, connectPrompt, data, loading, noActivity };
PageState pageState(Section section, bool connected, const std::optional<SearchAds::SearchAdsPerformance> &perf,
                    bool isLoading);

// The tracked keywords of the storefront (exact code) by lower-cased text; a later keyword of the
// same text replaces an earlier one.
using TrackedByTerm = QHash<QString, Model::Keyword *>;
TrackedByTerm trackedByTerm(const QList<Model::Keyword *> &keywords, const QString &countryCode);
// The organic place of the term's tracked keyword; 0 without one.
int organicRank(const TrackedByTerm &tracked, const QString &term);

struct Totals
{
    double spend = 0;
    qint64 impressions = 0;
    qint64 taps = 0;
    qint64 installs = 0;
};
Totals totals(const QList<SearchAds::SearchAdsTermPerf> &terms);

struct StatCardText
{
    QString title;
    QString value;
    bool blue = false; // the value in the page's blue, else primary
    QString caption;
    bool operator==(const StatCardText &) const = default;
};
// Spend, Installs, Cost / install, Tap-through.
QList<StatCardText> statCards(const SearchAds::SearchAdsPerformance &perf);

// "Last 30 days · <account> · <CODE>" when connected, else the invitation.
QString subtitle(bool connected, const QList<SearchAds::ASAOrg> &orgs, qint64 orgId, const QString &countryCode);

// Paid terms whose tracked keyword holds place 1 to 3, largest spend first.
QList<SearchAds::SearchAdsTermPerf> winningSpendTerms(const QList<SearchAds::SearchAdsTermPerf> &terms,
                                                      const TrackedByTerm &tracked);
// Paid terms without an install, largest spend first.
QList<SearchAds::SearchAdsTermPerf> noInstallTerms(const QList<SearchAds::SearchAdsTermPerf> &terms);
// Measured tracked keywords scoring above 44 that are not paid for, highest score first.
QList<Model::Keyword *> biddingOpportunities(const QList<SearchAds::SearchAdsTermPerf> &terms,
                                             const TrackedByTerm &tracked);

enum class CardTone { attention, poor, good };
struct ActCard
{
    QString symbol;
    CardTone tone = CardTone::good;
    QString title;
    QString headline;
    QString caption;
    QList<std::pair<QString, QString>> lines; // name, detail; at most three
    bool operator==(const ActCard &) const = default;
};
// The present cards, in order: spent where you already win, spend with no installs, worth bidding on.
QList<ActCard> whereToActCards(const QList<SearchAds::SearchAdsTermPerf> &terms, const QString &currency,
                               const TrackedByTerm &tracked);

// The table's rows in the chosen order (stable; equal keys by term).
QList<SearchAds::SearchAdsTermPerf> sortedTerms(QList<SearchAds::SearchAdsTermPerf> terms, Sort sort);

// Taps per impression in per cent, "%.1f%%"; 0.0% without impressions.
QString tapThroughText(qint64 taps, qint64 impressions);

} // namespace SearchAdsReport
} // namespace Velmora::Views
