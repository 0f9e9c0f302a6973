/*
 * Exercises two dialogs that offer keyword phrases to pick and add to an app. One lists
 * suggestions held in the suggestion store and can mine for new ones; the other searches for a
 * single term and lists what the found apps share. A fake server answers the searches, records
 * each term and can be switched to fail. Tests for the first dialog put a list into the store with
 * hold() before building the sheet, while tests for the second wait for the search to end. Picks
 * are then made by toggle, click or key, and the app's keywords show what was really added.
 */
#include "KeywordDetailTestSupport.h"

#include "Research/SuggestionStore.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Keywords/PickSheetParts.h"
#include "Views/Keywords/SuggestionsSheet.h"
#include "Views/Keywords/TermKeywordsSheet.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/SelectableKeywordRow.h"
#include "Views/Kit/testing/LiveWorkspaceFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>

using namespace Velmora;
using Model::TrackedApp;
using Research::KeywordSuggestion;
using Support::FakeReply;
using Support::RecordedRequest;
using Views::SuggestionsSheet;
using Views::TermKeywordsSheet;
using KeywordDetailTestSupport::pressKey;

namespace {

// A search reply of three apps that share "<term> planner" and "daily <term>".
QByteArray sharedPhraseResults(const QString &term)
{
    // For the term habit the names are habit Planner 0, 1 and 2, and each description is Daily
    // habit for everyone. Ids, sellers and the closing number differ, so the three count as
    // separate apps while the phrases around the term are common to them.
    QJsonArray results;
    for (int index = 0; index < 3; ++index) {
        results.append(QJsonObject{{"trackId", 5000 + index},
                                   {"trackName", QStringLiteral("%1 Planner %2").arg(term).arg(index)},
                                   {"description", QStringLiteral("Daily %1 for everyone").arg(term)},
                                   {"sellerName", QStringLiteral("Maker %1").arg(index)},
                                   {"kind", "software"}});
    }
    return QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson();
}

class SuggestionSheetsTest : public Views::Testing::LiveWorkspaceFixture
{
protected:
    void SetUp() override
    {
        KeywordDetailTestSupport::stillMotion();
        // Fixes the locale so that the grouped count reads 1,000 on a machine with other regional
        // settings too.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The handler looks at searchFails on each request, so a test can change the outcome
        // between two sheets without registering a new reply.
        server.respond("GET", QStringLiteral("/search"), [this](const RecordedRequest &request) {
            // Recorded fully decoded, so that blanks around the term can be compared as they were
            // given.
            searchedTerms.append(request.query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded));
            if (searchFails)
                return FakeReply::json("{}", 503);
            return FakeReply::json(sharedPhraseResults(request.query().queryItemValue(QStringLiteral("term"))));
        });
        app = addApp(42);
        app->setName(QStringLiteral("Tidy Habits"));
        makeWorkspace();
        store->setSelectedApp(app);
    }

    // Puts a list straight into the store under the app's key, with no search involved. Call it
    // before building a sheet that should open with these ideas.
    void hold(const QList<KeywordSuggestion> &list)
    {
        stores().suggestions.storeSuggestions(store->appKey(*app), list);
    }
    QStringList keywordTexts() const { return textsOf(app->keywords()); }
    // Reads the phrases from the rows' accessible names, so a comparison also covers what
    // assistive tools are told.
    static QStringList rowTexts(const QList<Views::SelectableKeywordRow *> &rows)
    {
        QStringList texts;
        for (const Views::SelectableKeywordRow *row : rows)
            texts.append(row->accessibleName());
        return texts;
    }

    TrackedApp *app = nullptr;
    // One entry for each search that reached the server, failed ones included. Its size shows
    // whether sheets shared or repeated a search.
    QStringList searchedTerms;
    bool searchFails = false;
};

// The order matters: tests expect the rows in this sequence and address sleep sounds by index 3.
// The first frequency lies above 999 to show that it is printed without grouping.
const QList<KeywordSuggestion> fiveIdeas = {
    {QStringLiteral("habit tracker"), 1200, false}, {QStringLiteral("daily planner"), 9, false},
    {QStringLiteral("habit builder"), 7, false},    {QStringLiteral("sleep sounds"), 4, false},
    {QStringLiteral("focus timer"), 3, false},
};

} // namespace

TEST_F(SuggestionSheetsTest, WithNothingHeldTheSheetSaysSoAndOffersNothingToPick)
{
    SuggestionsSheet sheet(stores(), app);
    EXPECT_EQ(sheet.size(), QSize(540, 600));
    EXPECT_EQ(sheet.subtitleLabel()->text(), QStringLiteral("From competitors ranking in \U0001F1FA\U0001F1F8 US"));
    EXPECT_EQ(sheet.listState(), SuggestionsSheet::ListState::empty);
    EXPECT_EQ(sheet.countLabel()->text(), QStringLiteral("0 ideas"));
    // Nothing picked equals nothing listed.
    EXPECT_EQ(sheet.selectAllButton()->text(), QStringLiteral("Deselect All"));
    EXPECT_FALSE(sheet.selectAllButton()->isEnabled());
    EXPECT_EQ(sheet.addButton()->text(), QStringLiteral("Add 0 Keywords"));
    EXPECT_FALSE(sheet.addButton()->isEnabled());
    // With nothing held, Regenerate is still available as the way to get a first list.
    EXPECT_TRUE(sheet.regenerateButton()->isEnabled());
    EXPECT_FALSE(sheet.findingMoreLabel()->isVisibleTo(&sheet));
}

TEST_F(SuggestionSheetsTest, TheFilterNarrowsTheListAndRowsShowPlainFrequencies)
{
    hold(fiveIdeas);
    SuggestionsSheet sheet(stores(), app);
    // A filter and the phrases it must leave, in the order they are held.
    struct Case
    {
        QString filter;
        QStringList listed;
    };
    const QList<Case> cases = {
        {QString(), {"habit tracker", "daily planner", "habit builder", "sleep sounds", "focus timer"}},
        // Blanks are trimmed and the filter lower-cased; the store's order stays.
        {QStringLiteral("  HABIT\t"), {"habit tracker", "habit builder"}},
        {QStringLiteral("er"), {"habit tracker", "daily planner", "habit builder", "focus timer"}},
        // A line break is not a blank: nothing contains it.
        {QStringLiteral("habit\n"), {}},
        {QStringLiteral("zzz"), {}},
    };
    for (const Case &c : cases) {
        // Names the filter in a failure message, since all cases share the same checks.
        SCOPED_TRACE(c.filter.toStdString());
        sheet.setFilter(c.filter);
        EXPECT_EQ(rowTexts(sheet.list()->rows()), c.listed);
        EXPECT_EQ(sheet.countLabel()->text(), QStringLiteral("%1 ideas").arg(c.listed.size()));
        EXPECT_EQ(sheet.listState(),
                  c.listed.isEmpty() ? SuggestionsSheet::ListState::empty : SuggestionsSheet::ListState::list);
    }
    // The last case left an empty list, so the filter is cleared before first() is called on the
    // rows.
    sheet.setFilter({});
    // A frequency above 999 is shown without grouping; the help names the competing apps.
    const Views::SelectableKeywordRow *first = sheet.list()->rows().first();
    EXPECT_EQ(sheet.list()->items().first().detail, QStringLiteral("1200"));
    EXPECT_EQ(first->detailToolTip(), QStringLiteral("1200 competing apps use this phrase"));
}

TEST_F(SuggestionSheetsTest, AnIdeasCountAboveNineHundredNinetyNineIsGrouped)
{
    QList<KeywordSuggestion> many;
    // 1000 is the smallest count that needs a group separator.
    for (int i = 0; i < 1000; ++i)
        many.append({QStringLiteral("phrase %1").arg(i), 2, false});
    hold(many);
    SuggestionsSheet sheet(stores(), app);
    EXPECT_EQ(sheet.countLabel()->text(), QStringLiteral("1,000 ideas"));
}

TEST_F(SuggestionSheetsTest, PicksSurviveTheFilterAndAreAllAddedThenTheSuggestionsAreForgotten)
{
    // This phrase is already tracked and also among the ideas, so that adding it again can be
    // checked for a duplicate.
    addKeyword(app, QStringLiteral("sleep sounds"));
    hold(fiveIdeas);
    SuggestionsSheet sheet(stores(), app);
    sheet.show();
    sheet.toggle(QStringLiteral("habit tracker"));
    EXPECT_EQ(sheet.addButton()->text(), QStringLiteral("Add 1 Keyword"));
    sheet.toggle(QStringLiteral("daily planner"));
    sheet.toggle(QStringLiteral("sleep sounds"));
    sheet.setFilter(QStringLiteral("focus"));
    // None of the three picks contains focus. The button still counts them, since picks are kept
    // apart from what the filter lists.
    EXPECT_EQ(sheet.addButton()->text(), QStringLiteral("Add 3 Keywords"));
    EXPECT_TRUE(sheet.addButton()->isEnabled());
    // Unticking by clicking its row again.
    sheet.setFilter({});
    // Index 3 is sleep sounds in the unfiltered list. The click takes its pick away, leaving 2.
    KeywordDetailTestSupport::click(sheet.list()->rows().at(3));
    EXPECT_EQ(sheet.addButton()->text(), QStringLiteral("Add 2 Keywords"));
    sheet.toggle(QStringLiteral("sleep sounds"));
    // Ticked again, the picks are back to 3, and the filter hides them all at the moment they are
    // added.
    sheet.setFilter(QStringLiteral("focus"));

    // Return presses Add from the filter field: the tracked phrase is counted but not inserted again.
    pressKey(sheet.filterField(), Qt::Key_Return);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    QStringList texts = keywordTexts();
    // Sorted because only the set of keywords matters here, not the order in which they were
    // added.
    texts.sort();
    // Three picks, two insertions: sleep sounds was there before and appears once.
    EXPECT_EQ(texts, (QStringList{"daily planner", "habit tracker", "sleep sounds"}));
    // Adding also clears the app's held suggestions, so the store answers with no list at all, not
    // with an empty one.
    EXPECT_FALSE(stores().suggestions.suggestions(*app).has_value());
}

TEST_F(SuggestionSheetsTest, SelectAllPicksExactlyTheListedPhrasesAndDeselectAllComparesCounts)
{
    QList<KeywordSuggestion> ten = fiveIdeas;
    for (const char *text : {"alpha", "bravo", "charlie", "delta", "echo"})
        ten.append({QString::fromLatin1(text), 2, false});
    hold(ten);
    SuggestionsSheet sheet(stores(), app);
    for (const char *text : {"alpha", "bravo", "charlie", "delta", "echo"})
        sheet.toggle(QString::fromLatin1(text));
    // Five listed (the filter hides the five picked): the counts match.
    sheet.setFilter(QStringLiteral("i"));
    // The filter lists habit tracker, daily planner, habit builder, focus timer and charlie. Five
    // letters-only picks stand against these five rows, and although just charlie is in both
    // groups, equal counts are enough for Deselect All.
    ASSERT_EQ(sheet.filteredSuggestions().size(), 5);
    EXPECT_EQ(sheet.selectAllButton()->text(), QStringLiteral("Deselect All"));
    // Clears every pick, including alpha, bravo, delta and echo, which the filter hides. With 0
    // picked against 5 listed the text changes back.
    sheet.selectAllButton()->click();
    EXPECT_TRUE(sheet.selected().isEmpty());
    EXPECT_EQ(sheet.selectAllButton()->text(), QStringLiteral("Select All"));

    // Select All replaces the picks with what is listed, hidden picks dropped.
    sheet.toggle(QStringLiteral("echo"));
    sheet.setFilter(QStringLiteral("habit"));
    // One pick, the hidden echo, against two listed rows: the counts differ, so the button
    // selects.
    sheet.selectAllButton()->click();
    EXPECT_EQ(sheet.selected(), (QSet<QString>{"habit tracker", "habit builder"}));
    EXPECT_EQ(sheet.selectAllButton()->text(), QStringLiteral("Deselect All"));
    EXPECT_EQ(sheet.addButton()->text(), QStringLiteral("Add 2 Keywords"));
}

TEST_F(SuggestionSheetsTest, RegenerateKeepsRowsWhileMiningAndShowsTheMiningStateWhenNothingIsListed)
{
    hold(fiveIdeas);
    SuggestionsSheet sheet(stores(), app);
    sheet.show();
    sheet.toggle(QStringLiteral("habit tracker"));
    sheet.regenerateButton()->click();
    // Mining is already under way when click() returns, so the states below can be checked before
    // any answer is processed.
    ASSERT_TRUE(sheet.isMining());
    EXPECT_FALSE(sheet.regenerateButton()->isEnabled());
    // The old ideas stay usable while new ones are sought; only the small label tells that more
    // are coming.
    EXPECT_EQ(sheet.listState(), SuggestionsSheet::ListState::list);
    EXPECT_TRUE(sheet.findingMoreLabel()->isVisible());
    EXPECT_EQ(sheet.findingMoreLabel()->text(), QStringLiteral("Finding more"));
    // A filter that lists nothing shows the mining state meanwhile.
    sheet.setFilter(QStringLiteral("zzz"));
    // The same filter gives the empty state when no mining runs. Here the list may still fill, so
    // the sheet does not claim to have nothing.
    EXPECT_EQ(sheet.listState(), SuggestionsSheet::ListState::mining);
    EXPECT_FALSE(sheet.findingMoreLabel()->isVisible());

    // Waits for the mining to end, with the zzz filter still set; it is cleared afterwards so the
    // new list can be read in full.
    ASSERT_TRUE(waitUntil([&] { return !sheet.isMining(); }));
    sheet.setFilter({});
    EXPECT_TRUE(sheet.regenerateButton()->isEnabled());
    EXPECT_FALSE(sheet.findingMoreLabel()->isVisible());
    // The new list replaced the old one; picks and filter stayed.
    EXPECT_NE(sheet.filteredSuggestions(), fiveIdeas);
    EXPECT_TRUE(sheet.selected().contains(QStringLiteral("habit tracker")));
}

TEST_F(SuggestionSheetsTest, EscapeClosesTheSuggestionsWithoutAddingAndAClosedSheetLetsTheMiningFinish)
{
    hold(fiveIdeas);
    // Created with new so that it can be deleted in the middle of a load further down.
    auto *sheet = new SuggestionsSheet(stores(), app);
    sheet->show();
    // A phrase is ticked first, so that Escape has a pick to discard.
    sheet->toggle(QStringLiteral("focus timer"));
    pressKey(sheet->filterField(), Qt::Key_Escape);
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_TRUE(keywordTexts().isEmpty());

    // Closed (and gone) while its Regenerate mines: the load lands in the store all the same.
    sheet->regenerate();
    // Makes sure the load has really begun; otherwise deleting the sheet would prove nothing.
    ASSERT_TRUE(stores().suggestions.isLoadingSuggestions(*app));
    delete sheet;
    ASSERT_TRUE(waitUntil([&] { return !stores().suggestions.isLoadingSuggestions(*app); }));
    EXPECT_NE(stores().suggestions.suggestions(*app), fiveIdeas);
}

TEST_F(SuggestionSheetsTest, TheTermSheetSearchesOnceForTheTermAsHeldAndListsWhatTheAppsShare)
{
    TermKeywordsSheet sheet(stores(), app, QStringLiteral(" focus  "));
    EXPECT_EQ(sheet.size(), QSize(500, 560));
    // The blanks around the term are shown as given, one before and two after.
    EXPECT_EQ(sheet.subtitleLabel()->text(), QStringLiteral("Mined from apps ranking for \u201C focus  \u201D"));
    sheet.show();
    EXPECT_EQ(sheet.contentState(), TermKeywordsSheet::ContentState::loading);
    // While loading, the count stays blank instead of claiming that 0 were found.
    EXPECT_TRUE(sheet.countLabel()->text().isEmpty());
    EXPECT_EQ(sheet.addButton()->text(), QStringLiteral("Add 0 Keywords"));
    EXPECT_FALSE(sheet.addButton()->isEnabled());

    ASSERT_TRUE(waitUntil([&] { return !sheet.isLoading(); }));
    // Exactly one request, with the blanks untrimmed.
    EXPECT_EQ(searchedTerms, QStringList{QStringLiteral(" focus  ")});
    ASSERT_EQ(sheet.contentState(), TermKeywordsSheet::ContentState::list);
    ASSERT_FALSE(sheet.keywords().isEmpty());
    // The expected text is built from the sheet's own list, so the test does not depend on how
    // many phrases the mining yields.
    const QString found = QStringLiteral("%1 found").arg(sheet.keywords().size());
    EXPECT_EQ(sheet.countLabel()->text(), found);
    EXPECT_EQ(rowTexts(sheet.list()->rows()).size(), sheet.keywords().size());
    EXPECT_EQ(sheet.list()->items().first().detail, QString::number(sheet.keywords().first().frequency));

    // Ticking and unticking; the count text counts the list, not the ticks.
    const QString first = sheet.keywords().first().text;
    sheet.toggle(first);
    EXPECT_EQ(sheet.addButton()->text(), QStringLiteral("Add 1 Keyword"));
    EXPECT_EQ(sheet.countLabel()->text(), found);
    sheet.toggle(first);
    EXPECT_FALSE(sheet.addButton()->isEnabled());
    // Asking a sheet that is already open to show again must not send a second search.
    sheet.show();
    EXPECT_EQ(searchedTerms.size(), 1);
}

TEST_F(SuggestionSheetsTest, TheTermSheetReturnAddsTheTickedPhrasesAndEscapeAddsNothing)
{
    {
        // The inner scope destroys this sheet before the second one for the same term is made.
        TermKeywordsSheet sheet(stores(), app, QStringLiteral("habit"));
        sheet.show();
        ASSERT_TRUE(waitUntil([&] { return !sheet.isLoading(); }));
        // With a phrase ticked, an empty keyword list afterwards shows that Escape dropped the
        // pick.
        sheet.toggle(sheet.keywords().first().text);
        pressKey(&sheet, Qt::Key_Escape);
        EXPECT_EQ(sheet.result(), QDialog::Rejected);
        EXPECT_TRUE(keywordTexts().isEmpty());
    }
    TermKeywordsSheet sheet(stores(), app, QStringLiteral("habit"));
    sheet.show();
    // Return does nothing while nothing is ticked.
    pressKey(&sheet, Qt::Key_Return);
    EXPECT_TRUE(sheet.isVisible());
    ASSERT_TRUE(waitUntil([&] { return !sheet.isLoading(); }));
    const QString first = sheet.keywords().first().text;
    sheet.toggle(first);
    pressKey(&sheet, Qt::Key_Return);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    // Just the ticked phrase is added, however many were listed.
    EXPECT_EQ(keywordTexts(), QStringList{first});
}

TEST_F(SuggestionSheetsTest, AFailedSearchShowsNoNewKeywordsAndASheetClosedMidSearchWritesNothing)
{
    // Set before the sheet exists, so that its search meets the 503 reply.
    searchFails = true;
    {
        TermKeywordsSheet sheet(stores(), app, QStringLiteral("habit"));
        sheet.show();
        ASSERT_TRUE(waitUntil([&] { return !sheet.isLoading(); }));
        // A failed search ends in the same empty state as one that found nothing, and the count
        // stays blank.
        EXPECT_EQ(sheet.contentState(), TermKeywordsSheet::ContentState::empty);
        EXPECT_TRUE(sheet.countLabel()->text().isEmpty());
    }
    searchFails = false;
    auto *sheet = new TermKeywordsSheet(stores(), app, QStringLiteral("habit"));
    sheet->show();
    // The search must still be running here, or the delete would not fall in the middle of it.
    ASSERT_TRUE(sheet->isLoading());
    delete sheet;
    // The answer arrives after the sheet has gone and is dropped (the sanitizer would tell of a
    // write into it); a later sheet shares the search the closed one left on its way, so its answer
    // shows that search has ended.
    TermKeywordsSheet later(stores(), app, QStringLiteral("habit"));
    later.show();
    ASSERT_TRUE(waitUntil([&] { return !later.isLoading(); }));
    // The failed search is not reused: the next sheet for the same term asks the server again,
    // which makes 2 in total.
    EXPECT_EQ(searchedTerms.size(), 2) << "one search for the failed sheet, one shared by the other two";
    EXPECT_TRUE(keywordTexts().isEmpty());
}

TEST_F(SuggestionSheetsTest, TabReachesEveryControlOfBothSheetsAndSpaceTicksARow)
{
    hold(fiveIdeas);
    SuggestionsSheet sheet(stores(), app);
    sheet.show();
    // Add is disabled while nothing is ticked, and Tab passes over disabled buttons, so a pick is
    // needed before the chain is read.
    sheet.toggle(QStringLiteral("focus timer"));
    QList<QWidget *> chain = tabChain(&sheet);
    const QList<QWidget *> controls = {sheet.regenerateButton(), sheet.filterField(), sheet.selectAllButton(),
                                       sheet.cancelButton(), sheet.addButton()};
    for (QWidget *control : controls)
        EXPECT_TRUE(chain.contains(control)) << control->metaObject()->className();
    const QList<Views::SelectableKeywordRow *> rows = sheet.list()->rows();
    // Also guards the call to first() below.
    ASSERT_EQ(rows.size(), 5);
    for (Views::SelectableKeywordRow *row : rows)
        EXPECT_TRUE(chain.contains(row)) << row->accessibleName().toStdString();
    pressKey(rows.first(), Qt::Key_Space, QStringLiteral(" "));
    EXPECT_TRUE(sheet.selected().contains(QStringLiteral("habit tracker")));
    // Focus timer from before plus habit tracker, ticked by Space, makes 2.
    EXPECT_EQ(sheet.addButton()->text(), QStringLiteral("Add 2 Keywords"));

    TermKeywordsSheet term(stores(), app, QStringLiteral("habit"));
    term.show();
    ASSERT_TRUE(waitUntil([&] { return !term.isLoading(); }));
    // As above, a tick enables Add so that it can appear in the chain.
    term.toggle(term.keywords().first().text);
    chain = tabChain(&term);
    for (QWidget *control : QList<QWidget *>{term.closeButton(), term.cancelButton(), term.addButton()})
        EXPECT_TRUE(chain.contains(control)) << control->metaObject()->className();
    // The list depends on the search, so it is checked before last() is called on it.
    ASSERT_FALSE(term.list()->rows().isEmpty());
    EXPECT_TRUE(chain.contains(term.list()->rows().last()));
}
