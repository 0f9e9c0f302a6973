/*
 * Checks the figures, texts and lists behind the search terms report, mostly as plain functions
 * without a window. Report rows are joined with tracked keywords by lower-cased term, and that
 * join feeds the organic ranks, the suggestion cards and the table. The fixture owns the keywords,
 * while the joined map holds bare pointers to them, so the map is usable only during its test.
 * Number formatting could depend on the process-wide default locale, which the fixture sets for
 * each test and the last test changes and restores.
 */
#include "Model/Keyword.h"
#include "SearchAds/ASACampaignStore.h"
#include "Views/SearchAds/ASAReportView.h"
#include "Views/SearchAds/AdsCommon.h"
#include "Views/SearchAds/CampaignDetailView.h"
#include "Views/SearchAds/SearchAdsReport.h"
#include "Views/SearchAds/SearchTermTable.h"
#include "Views/SearchAds/SearchTermTableModel.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <memory>

using namespace Velmora;
using namespace Velmora::Views;
using namespace Velmora::Views::SearchAdsReport;
using SearchAds::SearchAdsPerformance;
using SearchAds::SearchAdsTermPerf;

namespace {

class SearchAdsReportTest : public ::testing::Test
{
protected:
    // The test framework builds a new fixture for each test, so each one starts with US English
    // whatever the machine's own settings are.
    SearchAdsReportTest() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // A measured keyword (or one never measured).
    Model::Keyword *keyword(const QString &text, int position, int demand = 50, int difficulty = 50,
                            const QString &code = QStringLiteral("us"), bool measured = true)
    {
        // A fixed time in UTC keeps the keywords independent of the clock and the time zone of the
        // machine.
        const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
        auto made = std::make_unique<Model::Keyword>(text, code, now);
        made->setCurrentPosition(position);
        made->setCurrentDemand(demand);
        made->setCurrentDifficulty(difficulty);
        // A keyword without an update time counts as never measured, which keeps it out of the
        // bidding opportunities whatever its numbers say.
        if (measured)
            made->setLastUpdated(now);
        keywords.push_back(std::move(made));
        // The pointer leads to the keyword on the heap, not into the vector, so it stays valid
        // when later calls make the vector grow.
        return keywords.back().get();
    }
    // The storefront is fixed to "us"; a test that wants a keyword to be left out creates it with
    // another code.
    TrackedByTerm track(const QList<Model::Keyword *> &list) { return trackedByTerm(list, QStringLiteral("us")); }

    // Owns each keyword a test creates and releases them with the fixture, after the test body and
    // its maps are done.
    std::vector<std::unique_ptr<Model::Keyword>> keywords;
};

// The arguments come in another order than the struct's fields: spend and installs first, since
// most tests vary those, then impressions and taps. A row written directly in braces lists
// impressions, taps, installs, spend.
SearchAdsTermPerf term(const QString &text, double spend, qint64 installs = 1, qint64 impressions = 100, qint64 taps = 10)
{
    return {text, impressions, taps, installs, spend};
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the
// selection.
QStringList termsOf(const QList<SearchAdsTermPerf> &list)
{
    QStringList texts;
    for (const SearchAdsTermPerf &entry : list)
        texts.append(entry.term);
    return texts;
}

} // namespace

TEST_F(SearchAdsReportTest, ThePageShowsItsStatesInOrderOfPrecedence)
{
    // A report that arrived without rows; the cases below expect it to be treated just like no
    // report at all.
    const SearchAdsPerformance empty{{}, QStringLiteral("USD"), 1};
    const SearchAdsPerformance some{{term(QStringLiteral("yoga"), 5)}, QStringLiteral("USD"), 1};
    // The section is decided first, then the connection, then whether there are rows, and last
    // whether a load is running. So existing rows stay visible during a reload, and a missing
    // connection hides even rows that are there.
    const struct {
        Section section;
        bool connected;
        std::optional<SearchAdsPerformance> perf;
        bool loading;
        PageState state;
    } cases[] = {
        {Section::manage, false, std::nullopt, false, PageState::campaigns},
        {Section::report, false, some, true, PageState::connectPrompt},
        {Section::report, true, some, true, PageState::data},
        {Section::report, true, empty, true, PageState::loading},
        {Section::report, true, std::nullopt, true, PageState::loading},
        {Section::report, true, empty, false, PageState::noActivity},
        {Section::report, true, std::nullopt, false, PageState::noActivity},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pageState(c.section, c.connected, c.perf, c.loading), c.state) << int(c.state);
    EXPECT_EQ(rawValue(Section::report), QStringLiteral("Search Terms"));
    EXPECT_EQ(sectionFromRawValue(QStringLiteral("Campaigns")), Section::manage);
    EXPECT_EQ(sortFromRawValue(QStringLiteral("Cost / install")), Sort::cpi);
    // The raw values are the visible labels, matched exactly; a text that is no label gives no
    // value instead of a default.
    EXPECT_FALSE(sortFromRawValue(QStringLiteral("spend")));
}

TEST_F(SearchAdsReportTest, TotalsCardsFormatMoneyCountsAndRates)
{
    // The totals are 60 + 39.5 = 99.50 spent, 2 installs, and 1000 + 234 = 1234 taps, shown as
    // 1.2K. Cost per install is 99.50 / 2 = 49.75. With no impressions the tap rate must not
    // divide by zero.
    const SearchAdsPerformance small{{term(QStringLiteral("a"), 60, 2, 0, 1000), term(QStringLiteral("b"), 39.5, 0, 0, 234)},
                                     QStringLiteral("USD"), 1};
    const QList<StatCardText> cards = statCards(small);
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(cards[0], (StatCardText{QStringLiteral("Spend"), QStringLiteral("$99.50"), false, QStringLiteral("last 30 days")}));
    EXPECT_EQ(cards[1].value, QStringLiteral("2"));
    EXPECT_EQ(cards[1].caption, QStringLiteral("1.2K taps"));
    EXPECT_EQ(cards[2].value, QStringLiteral("$49.75"));
    EXPECT_TRUE(cards[2].blue);
    EXPECT_EQ(cards[3].value, QStringLiteral("0.0%")) << "no impressions: a rate of 0";
    EXPECT_EQ(cards[3].caption, QStringLiteral("0 impressions"));

    // Without installs there is no cost per install, so a dash is shown rather than zero. The rate
    // is 40,000 / 2,500,000 = 1.6%.
    const SearchAdsPerformance large{{term(QStringLiteral("a"), 100, 0, 2'500'000, 40'000)}, QStringLiteral("USD"), 1};
    const QList<StatCardText> noInstalls = statCards(large);
    EXPECT_EQ(noInstalls[0].value, QStringLiteral("$100"));
    EXPECT_EQ(noInstalls[2].value, QStringLiteral("\u2013"));
    EXPECT_EQ(noInstalls[3].value, QStringLiteral("1.6%"));
    EXPECT_EQ(noInstalls[3].caption, QStringLiteral("2.5M impressions"));
}

TEST_F(SearchAdsReportTest, MoneyAndAmountsFollowTheirRules)
{
    EXPECT_EQ(adMoneyText(99.5, QStringLiteral("USD")), QStringLiteral("$99.50"));
    // Amounts below 100 show cents; from 100 on they are rounded to whole units and grouped, so
    // 1234.56 becomes 1,235.
    EXPECT_EQ(adMoneyText(100, QStringLiteral("USD")), QStringLiteral("$100"));
    EXPECT_EQ(adMoneyText(1234.56, QStringLiteral("EUR")), QStringLiteral("€1,235"));
    // The reader accepts a comma or a point as decimal sign and leaves the range to its caller:
    // zero and negative numbers pass. Blanks, units, grouped thousands and words for infinity do
    // not, nor does "1e999", which is too large for a double.
    const struct {
        const char *text;
        std::optional<double> value;
    } amounts[] = {
        {"12,5", 12.5}, {"12.5", 12.5}, {"0", 0.0}, {"-3", -3.0}, {"", std::nullopt}, {" 12", std::nullopt},
        {"12 ", std::nullopt}, {"10 EUR", std::nullopt}, {"1,250.00", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"1e999", std::nullopt},
    };
    for (const auto &c : amounts)
        EXPECT_EQ(readDecimal(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST_F(SearchAdsReportTest, SubtitleNamesTheChosenOrganisation)
{
    const QList<SearchAds::ASAOrg> orgs{{7, QStringLiteral("Acme"), QStringLiteral("USD")}};
    EXPECT_EQ(subtitle(true, orgs, 7, QStringLiteral("us")), QStringLiteral("Last 30 days · Acme · US"));
    // No organisation in the list has the id 9, so the general word "Connected" takes the place of
    // a name.
    EXPECT_EQ(subtitle(true, orgs, 9, QStringLiteral("us")), QStringLiteral("Last 30 days · Connected · US"));
    // Without a connection neither the organisation nor the storefront appears, even though both
    // are given.
    EXPECT_EQ(subtitle(false, orgs, 7, QStringLiteral("us")), QStringLiteral("Turn your ad budget into smarter bids"));
}

TEST_F(SearchAdsReportTest, TrackedKeywordsAreKeyedByLowerCasedTextOfTheStorefrontLastWins)
{
    Model::Keyword *early = keyword(QStringLiteral("Yoga"), 4);
    Model::Keyword *late = keyword(QStringLiteral("yoga"), 2);
    keyword(QStringLiteral("pilates"), 1, 50, 50, QStringLiteral("gb"));
    // The keyword made last is the one for "gb". It is passed in on purpose and must be dropped,
    // and the two spellings of yoga share one key, so a single entry remains.
    const TrackedByTerm tracked = track({early, late, keywords.back().get()});
    EXPECT_EQ(tracked.size(), 1);
    EXPECT_EQ(tracked.value(QStringLiteral("yoga")), late);
    EXPECT_EQ(organicRank(tracked, QStringLiteral("yoga")), 2);
    // A term without a tracked keyword has rank 0, the same number that stands for an unranked
    // keyword.
    EXPECT_EQ(organicRank(tracked, QStringLiteral("pilates")), 0);
}

TEST_F(SearchAdsReportTest, WhereToActListsPickTheirTermsAndBreakTiesByTerm)
{
    const TrackedByTerm tracked = track({keyword(QStringLiteral("third"), 3), keyword(QStringLiteral("fourth"), 4),
                                         keyword(QStringLiteral("unranked"), 0), keyword(QStringLiteral("second"), 2),
                                         keyword(QStringLiteral("first"), 1)});
    // Apart from the terms at rank 1 to 3, the list holds one at rank 4 and one unranked, both
    // with the highest spend, to show that rank decides before money. "free" has no installs but
    // also no spend, and "untracked" has spend but no keyword.
    const QList<SearchAdsTermPerf> terms{
        term(QStringLiteral("third"), 5),     term(QStringLiteral("fourth"), 50), term(QStringLiteral("unranked"), 50),
        term(QStringLiteral("second"), 12.5, 0), term(QStringLiteral("first"), 5), term(QStringLiteral("free"), 0, 0),
        term(QStringLiteral("untracked"), 8, 0),
    };
    // Highest spend comes first; "first" and "third" both spent 5 and are therefore ordered by
    // their text, not by their rank or their place in the input.
    EXPECT_EQ(termsOf(winningSpendTerms(terms, tracked)),
              QStringList({QStringLiteral("second"), QStringLiteral("first"), QStringLiteral("third")}));
    EXPECT_EQ(termsOf(noInstallTerms(terms)), QStringList({QStringLiteral("second"), QStringLiteral("untracked")}))
        << "no spend, no list; taps are not looked at";

    // Each keyword tracked here has a row with spend, which by itself rules it out as a bidding
    // opportunity, so only the winning and the no-install card remain.
    const QList<ActCard> cards = whereToActCards(terms, QStringLiteral("USD"), tracked);
    ASSERT_EQ(cards.size(), 2) << "nothing tracked scores above 44";
    // The sum over the winning terms: 12.50 + 5 + 5 = 22.50.
    EXPECT_EQ(cards[0].headline, QStringLiteral("$22.50"));
    EXPECT_EQ(cards[0].lines.first(), std::make_pair(QStringLiteral("second"), QStringLiteral("#2 · $12.50")));
    EXPECT_EQ(cards[1].tone, CardTone::poor);
}

TEST_F(SearchAdsReportTest, BiddingOpportunitiesNeedAScoreAbove44AndNoSpend)
{
    // The score is the root of demand times (100 - difficulty), rounded. "listed" has 80 * 25 =
    // 2000 and gets 45; "short" has 78 * 25 = 1950 and gets 44, which is not above the limit. A
    // difficulty of 120 makes the product negative, and such a keyword must simply be left out.
    const TrackedByTerm tracked = track({
        keyword(QStringLiteral("listed"), 0, 80, 75),      // root of 2000 is 44.72: 45
        keyword(QStringLiteral("short"), 0, 78, 75),       // 44
        keyword(QStringLiteral("paid"), 0, 100, 0),
        keyword(QStringLiteral("impressions only"), 0, 90, 10),
        keyword(QStringLiteral("never measured"), 0, 100, 0, QStringLiteral("us"), false),
        keyword(QStringLiteral("hard"), 0, 100, 120),
    });
    // "paid" would score 100 but is excluded by its spend, while a row with impressions and zero
    // spend does not exclude its keyword.
    const QList<SearchAdsTermPerf> terms{term(QStringLiteral("paid"), 3), term(QStringLiteral("impressions only"), 0)};
    QStringList listed;
    for (const Model::Keyword *k : biddingOpportunities(terms, tracked))
        listed.append(k->text());
    EXPECT_EQ(listed, QStringList({QStringLiteral("impressions only"), QStringLiteral("listed")}));
    const QList<ActCard> cards = whereToActCards(terms, QStringLiteral("USD"), tracked);
    // The tracked keywords are all unranked and the rows all have an install, so neither of the
    // two spending cards appears.
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].headline, QStringLiteral("2 keywords"));
    EXPECT_EQ(cards[0].lines.last().second, QStringLiteral("opportunity 45"));
}

TEST_F(SearchAdsReportTest, SortedTermsOrderEveryWayStablyWithNoInstallTermsLastByCost)
{
    // Costs per install are 10 / 2 = 5 for "five" and 8 for both "eight" and "tie". The two "none"
    // rows have no such cost and come after them. They stand in reverse order here, so the
    // expected "none a" before "none b" shows that ties are broken by term.
    const QList<SearchAdsTermPerf> terms{
        {QStringLiteral("none b"), 50, 1, 0, 9}, {QStringLiteral("eight"), 10, 1, 1, 8}, {QStringLiteral("five"), 300, 1, 2, 10},
        {QStringLiteral("none a"), 50, 1, 0, 9}, {QStringLiteral("tie"), 10, 1, 1, 8},
    };
    EXPECT_EQ(termsOf(sortedTerms(terms, Sort::cpi)),
              QStringList({QStringLiteral("five"), QStringLiteral("eight"), QStringLiteral("tie"), QStringLiteral("none a"),
                           QStringLiteral("none b")}));
    EXPECT_EQ(termsOf(sortedTerms(terms, Sort::spend)).first(), QStringLiteral("five"));
    EXPECT_EQ(termsOf(sortedTerms(terms, Sort::installs)).first(), QStringLiteral("five"));
    EXPECT_EQ(termsOf(sortedTerms(terms, Sort::impressions)),
              QStringList({QStringLiteral("five"), QStringLiteral("none a"), QStringLiteral("none b"), QStringLiteral("eight"),
                           QStringLiteral("tie")}));
}

TEST_F(SearchAdsReportTest, TableRowsShowEachFigureInItsColumn)
{
    // The cells are term, rank, impressions, taps, tap rate, installs, spend and cost per install.
    // The rank cell has a dash when there is no rank and an empty text otherwise. In the first row
    // 40 / 1000 gives 4.0% and 150 / 3 gives $50.00; in the last, 1234 / 2,500,000 is about 0.05%
    // and shows as 0.0%.
    const struct {
        SearchAdsTermPerf term;
        int rank;
        QStringList cells;
        bool good;
    } cases[] = {
        {{QStringLiteral("yoga"), 1000, 40, 3, 150}, 1,
         {QStringLiteral("yoga"), QString(), QStringLiteral("1.0K"), QStringLiteral("40"), QStringLiteral("4.0%"),
          QStringLiteral("3"), QStringLiteral("$150"), QStringLiteral("$50.00")},
         true},
        {{QStringLiteral("mat"), 0, 0, 0, 12.5}, 0,
         {QStringLiteral("mat"), QStringLiteral("\u2013"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0.0%"),
          QStringLiteral("0"), QStringLiteral("$12.50"), QStringLiteral("\u2013")},
         false},
        {{QStringLiteral("big"), 2'500'000, 1234, 2, 300}, 12,
         {QStringLiteral("big"), QString(), QStringLiteral("2.5M"), QStringLiteral("1.2K"), QStringLiteral("0.0%"),
          QStringLiteral("2"), QStringLiteral("$300"), QStringLiteral("$150")},
         true},
    };
    for (const auto &c : cases) {
        const SearchAdTermRow row{c.term, QStringLiteral("USD"), c.rank};
        EXPECT_EQ(row.cellTexts(), c.cells) << qPrintable(c.term.term);
        // Installs are marked as good as soon as there is at least one; only the row with zero
        // installs is not.
        EXPECT_EQ(row.installsInGood(), c.good);
    }

    SearchTermTableModel model;
    // The rows go in with the lower spend first, so finding "dear" in row 0 shows that the model
    // sorts them. Its rank of 7 comes from the keyword "Dear", matched regardless of case.
    model.setTerms({{QStringLiteral("cheap"), 1, 1, 0, 1}, {QStringLiteral("dear"), 1, 1, 1, 9}}, QStringLiteral("USD"),
                   track({keyword(QStringLiteral("Dear"), 7)}), Sort::spend);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.row(0).term.term, QStringLiteral("dear"));
    EXPECT_EQ(model.row(0).organicRank, 7);
    // For a width of 1000 the first column starts 12 from the left and the last ends 12 from the
    // right, at 988.
    const QList<QRectF> rects = SearchTermColumns::cellRects(1000, 0, 40);
    EXPECT_EQ(rects[0].left(), 12);
    EXPECT_EQ(rects[7].right(), 1000 - 12) << "the term takes what the fixed columns leave";
}

// The counts on the Apple Ads screens are grouped one way under every locale, as the money and rates
// beside them: "12,345 impr", never "12.345 impr" or "12 345 impr".
TEST_F(SearchAdsReportTest, CountsAreTheSameUnderEveryLocale)
{
    SearchAds::ASACampaign campaign;
    campaign.currency = QStringLiteral("USD");
    // Each of these counts is above 999, because smaller ones look the same with any thousands
    // separator.
    const SearchAds::ASACampaignPerf perf{1'234'567, 12'345, 1'200, 0};
    QList<SearchAdsTermPerf> terms;
    // The table shows its number of rows as a count, so it takes more than 999 rows to see a
    // separator there.
    for (int i = 0; i < 1'200; ++i)
        terms.append({QStringLiteral("term %1").arg(i), 10, 1, 1, 1});
    // German groups thousands with a point and French with a kind of space, so text that followed
    // the default locale would differ from the expected commas.
    for (const QLocale &locale : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France)}) {
        QLocale::setDefault(locale);
        const std::string name = locale.name().toStdString();
        EXPECT_EQ(ASAReportView::termDetail({QStringLiteral("yoga"), 12'345, 40, 1'234, 0}), "1234 installs \u00b7 12,345 impr")
            << name;
        const QList<std::pair<QString, QString>> figures = CampaignDetailView::figures(campaign, perf);
        // Stops the test here if the list is shorter, since the following lines index into it.
        ASSERT_EQ(figures.size(), 5);
        EXPECT_EQ(figures[1].first, "1,234,567") << name;
        EXPECT_EQ(figures[2].first, "12,345") << name;
        EXPECT_EQ(figures[3].first, "1,200") << name;
        // Created anew for each locale and after the default was changed, so nothing formatted
        // under the previous locale can remain.
        SearchTermTable table;
        table.setTerms(terms, QStringLiteral("USD"), {}, Sort::spend);
        EXPECT_EQ(table.countText(), "1,200") << name;
    }
    // The default locale belongs to the whole process, so tests outside this fixture would
    // otherwise run with the French one.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}
