/*
 * Turns one ads performance read and the tracked keywords into the texts, lists and orders a page
 * can show. Keywords are first indexed by lower-cased text; that index then links paid terms to
 * organic places and finds keywords nobody pays for yet. The where-to-act cards are put together
 * from three such lists, each filtered and then sorted. Nothing is kept between calls, but the
 * index and the keyword lists hold plain pointers, so the keywords must outlive them.
 */
#include "Views/SearchAds/SearchAdsReport.h"

#include "Model/Keyword.h"
#include "Views/Kit/Format.h"
#include "Views/SearchAds/AdsCommon.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velmora::Views::SearchAdsReport {

using SearchAds::SearchAdsTermPerf;

QList<Section> allSections()
{
    return {Section::report, Section::manage};
}

// These texts are also what sectionFromRawValue() matches, exactly and with case, so changing one
// changes which input is accepted.
QString rawValue(Section section)
{
    return section == Section::report ? QStringLiteral("Search Terms") : QStringLiteral("Campaigns");
}

std::optional<Section> sectionFromRawValue(const QString &raw)
{
    for (const Section section : allSections())
        if (rawValue(section) == raw)
            return section;
    return std::nullopt;
}

// sortFromRawValue() searches this list, so a new order must be added here as well as to
// rawValue() before its text can be read back.
QList<Sort> allSorts()
{
    return {Sort::spend, Sort::installs, Sort::cpi, Sort::impressions};
}

QString rawValue(Sort sort)
{
    switch (sort) {
    case Sort::spend:
        return QStringLiteral("Spend");
    case Sort::installs:
        return QStringLiteral("Installs");
    case Sort::cpi:
        return QStringLiteral("Cost / install");
    case Sort::impressions:
        return QStringLiteral("Impressions");
    }
    return {};
}

std::optional<Sort> sortFromRawValue(const QString &raw)
{
    for (const Sort sort : allSorts())
        if (rawValue(sort) == raw)
            return sort;
    return std::nullopt;
}

PageState pageState(Section section, bool connected, const std::optional<SearchAds::SearchAdsPerformance> &perf,
                    bool isLoading)
{
    // Checked first, so the campaigns section shows whether or not an account is connected.
    if (section == Section::manage)
        return PageState::campaigns;
    if (!connected)
        return PageState::connectPrompt;
    // Rows win over loading: while a new read runs, earlier rows stay on screen. A missing read
    // and one without terms are treated alike and fall through to loading or no activity.
    if (perf && !perf->terms.isEmpty())
        return PageState::data;
    if (isLoading)
        return PageState::loading;
    return PageState::noActivity;
}

TrackedByTerm trackedByTerm(const QList<Model::Keyword *> &keywords, const QString &countryCode)
{
    TrackedByTerm byTerm;
    for (Model::Keyword *keyword : keywords)
        if (keyword && keyword->countryCode() == countryCode)
            byTerm.insert(keyword->text().toLower(), keyword);
    // "Notes" and "notes" share one key, so the later of the two is the one kept. Null entries are
    // skipped, which lets biddingOpportunities() use the values unchecked.
    return byTerm;
}

int organicRank(const TrackedByTerm &tracked, const QString &term)
{
    // The term is looked up as given, while the keys are lower case, so a term matches only in
    // lower case. A missing key yields a null pointer and so place 0.
    const Model::Keyword *keyword = tracked.value(term);
    return keyword ? keyword->currentPosition() : 0;
}

Totals totals(const QList<SearchAdsTermPerf> &terms)
{
    Totals sum;
    for (const SearchAdsTermPerf &term : terms) {
        sum.spend += term.spend;
        sum.impressions += term.impressions;
        sum.taps += term.taps;
        sum.installs += term.installs;
    }
    return sum;
}

QString tapThroughText(qint64 taps, qint64 impressions)
{
    // 3 taps on 200 impressions give 1.5%. The test avoids dividing by zero.
    const double rate = impressions > 0 ? double(taps) / double(impressions) * 100.0 : 0.0;
    return QString::number(rate, 'f', 1) + QLatin1Char('%');
}

QList<StatCardText> statCards(const SearchAds::SearchAdsPerformance &perf)
{
    const Totals sum = totals(perf.terms);
    // Without a cost per install the card shows a dash instead of an amount.
    const std::optional<double> cpi = perf.costPerInstall();
    return {
        {QStringLiteral("Spend"), adMoneyText(sum.spend, perf.currency), false, QStringLiteral("last 30 days")},
        {QStringLiteral("Installs"), formatCompactCount(sum.installs), false,
         formatCompactCount(sum.taps) + QStringLiteral(" taps")},
        {QStringLiteral("Cost / install"), cpi ? adMoneyText(*cpi, perf.currency) : QStringLiteral("\u2013"), true,
         QStringLiteral("blended average")},
        {QStringLiteral("Tap-through"), QString::number(perf.tapThroughRate() * 100.0, 'f', 1) + QLatin1Char('%'),
         false, formatCompactCount(sum.impressions) + QStringLiteral(" impressions")},
    };
}

QString subtitle(bool connected, const QList<SearchAds::ASAOrg> &orgs, qint64 orgId, const QString &countryCode)
{
    if (!connected)
        return QStringLiteral("Turn your ad budget into smarter bids");
    // This word stays in place of the account name when no organisation has the given id.
    QString account = QStringLiteral("Connected");
    for (const SearchAds::ASAOrg &org : orgs) {
        if (org.orgId == orgId) {
            account = org.orgName;
            break;
        }
    }
    return QStringLiteral("Last 30 days \u00b7 ") + account + QStringLiteral(" \u00b7 ") + countryCode.toUpper();
}

namespace {

// Largest spend first; equal spends by term, so the order never depends on the report's hashing.
void sortBySpend(QList<SearchAdsTermPerf> &terms)
{
    std::stable_sort(terms.begin(), terms.end(), [](const SearchAdsTermPerf &a, const SearchAdsTermPerf &b) {
        // Comparing spend exactly, with no tolerance, keeps the ordering consistent, as
        // std::stable_sort requires.
        if (a.spend != b.spend)
            return a.spend > b.spend;
        return a.term < b.term;
    });
}

double spendOf(const QList<SearchAdsTermPerf> &terms)
{
    double sum = 0;
    for (const SearchAdsTermPerf &term : terms)
        sum += term.spend;
    return sum;
}

} // namespace

QList<SearchAdsTermPerf> winningSpendTerms(const QList<SearchAdsTermPerf> &terms, const TrackedByTerm &tracked)
{
    QList<SearchAdsTermPerf> kept;
    for (const SearchAdsTermPerf &term : terms) {
        if (term.spend <= 0)
            continue;
        const int place = organicRank(tracked, term.term);
        // The lower bound matters: place 0 means there is no tracked keyword, and must not count
        // as a top place.
        if (place >= 1 && place <= 3)
            kept.append(term);
    }
    sortBySpend(kept);
    return kept;
}

// A term can be in this list and in winningSpendTerms() at once, so its spend may count in the
// headlines of both cards.
QList<SearchAdsTermPerf> noInstallTerms(const QList<SearchAdsTermPerf> &terms)
{
    QList<SearchAdsTermPerf> kept;
    for (const SearchAdsTermPerf &term : terms)
        if (term.spend > 0 && term.installs == 0)
            kept.append(term);
    sortBySpend(kept);
    return kept;
}

QList<Model::Keyword *> biddingOpportunities(const QList<SearchAdsTermPerf> &terms, const TrackedByTerm &tracked)
{
    // Only spend marks a term as paid for; one with impressions but no spend leaves its keyword
    // eligible.
    QSet<QString> paid;
    for (const SearchAdsTermPerf &term : terms)
        if (term.spend > 0)
            paid.insert(term.term);
    QList<Model::Keyword *> listed;
    for (Model::Keyword *keyword : tracked) {
        if (!keyword->lastUpdated() || keyword->currentDemand() < 0 || keyword->currentDifficulty() < 0)
            continue;
        // The limit is exclusive: a score of 44 is left out, 45 stays. The text is lower-cased to
        // compare with the report's terms.
        if (keyword->opportunity() <= 44 || paid.contains(keyword->text().toLower()))
            continue;
        listed.append(keyword);
    }
    // A QHash has no defined iteration order, so the text decides between equal scores and keeps
    // the list the same from run to run.
    std::stable_sort(listed.begin(), listed.end(), [](const Model::Keyword *a, const Model::Keyword *b) {
        if (a->opportunity() != b->opportunity())
            return a->opportunity() > b->opportunity();
        return a->text() < b->text();
    });
    return listed;
}

QList<ActCard> whereToActCards(const QList<SearchAdsTermPerf> &terms, const QString &currency,
                               const TrackedByTerm &tracked)
{
    QList<ActCard> cards;
    // Each card is added only if its list has entries, so the result holds none to three. The
    // headline covers the whole list, the lines its first three: spends of 40, 30, 20 and 10 give
    // a headline of 100 and lines for 40, 30 and 20.
    const QList<SearchAdsTermPerf> winning = winningSpendTerms(terms, tracked);
    if (!winning.isEmpty()) {
        ActCard card{QStringLiteral("arrow.uturn.down.circle.fill"), CardTone::attention,
                     QStringLiteral("Spent where you already win"), adMoneyText(spendOf(winning), currency),
                     QStringLiteral("You rank in the top 3 organically for these. Consider lowering bids."), {}};
        for (const SearchAdsTermPerf &term : winning.mid(0, 3))
            card.lines.append({term.term, QStringLiteral("#%1 \u00b7 ").arg(organicRank(tracked, term.term))
                                              + adMoneyText(term.spend, currency)});
        cards.append(card);
    }
    const QList<SearchAdsTermPerf> wasted = noInstallTerms(terms);
    if (!wasted.isEmpty()) {
        ActCard card{QStringLiteral("exclamationmark.triangle.fill"), CardTone::poor,
                     QStringLiteral("Spend with no installs"), adMoneyText(spendOf(wasted), currency),
                     QStringLiteral("Budget on terms that drove taps but zero installs."), {}};
        for (const SearchAdsTermPerf &term : wasted.mid(0, 3))
            card.lines.append({term.term, adMoneyText(term.spend, currency)});
        cards.append(card);
    }
    const QList<Model::Keyword *> worth = biddingOpportunities(terms, tracked);
    if (!worth.isEmpty()) {
        ActCard card{QStringLiteral("target"), CardTone::good, QStringLiteral("Worth bidding on"),
                     inflect(worth.size(), QStringLiteral("keyword"), QStringLiteral("keywords")),
                     QStringLiteral("High-opportunity terms you track but are not bidding on yet."), {}};
        for (const Model::Keyword *keyword : worth.mid(0, 3))
            card.lines.append({keyword->text(), QStringLiteral("opportunity %1").arg(keyword->opportunity())});
        cards.append(card);
    }
    return cards;
}

// The list is taken by value, so sorting leaves the caller's list unchanged.
QList<SearchAdsTermPerf> sortedTerms(QList<SearchAdsTermPerf> terms, Sort sort)
{
    // Rows are sorted by ascending key. Negated keys put the largest spend, installs or
    // impressions first, while cost per install stays positive so the cheapest leads. A spend of
    // 12 with 4 installs has key 3; a term without installs gets the largest double and goes last,
    // where such terms are ordered by name.
    const auto key = [sort](const SearchAdsTermPerf &term) -> double {
        switch (sort) {
        case Sort::spend:
            return -term.spend;
        case Sort::installs:
            return -double(term.installs);
        case Sort::cpi:
            return term.installs > 0 ? term.spend / double(term.installs) : std::numeric_limits<double>::max();
        case Sort::impressions:
            return -double(term.impressions);
        }
        return 0;
    };
    std::stable_sort(terms.begin(), terms.end(), [&key](const SearchAdsTermPerf &a, const SearchAdsTermPerf &b) {
        const double ka = key(a);
        const double kb = key(b);
        if (ka != kb)
            return ka < kb;
        return a.term < b.term;
    });
    return terms;
}

} // namespace Velmora::Views::SearchAdsReport
