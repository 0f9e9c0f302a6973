/*
 * Checks that a failed keyword measurement is reported both in a banner for the selected app and
 * on the keyword's own row. Each test plants apps and keywords, makes the store, selects an app,
 * then sets the fake measurement service to fail or answer by term and runs refreshKeywords() to
 * its end. The widgets are not told anything directly: they pick the outcome up from the store.
 * Removing a term's failure and refreshing again must clear the marks.
 */
#include "KeywordTableFixture.h"
#include "Views/Kit/testing/StoreWorkspaceFixture.h"
#include "Support/testing/SyncWait.h"
#include "Views/Keywords/KeywordRow.h"
#include "Views/Keywords/MeasurementFailureBanner.h"

#include <gtest/gtest.h>

using namespace Velmora;
using Model::Keyword;
using Model::TrackedApp;
using Store::Testing::metricsOf;
using Support::syncWait;
using Views::KeywordRow;
using Views::MeasurementFailureBanner;

namespace {

// The sentence for exactly one failed keyword, shared by the banner and the row's tooltip.
const QString unreachableSentence =
    QStringLiteral("1 keyword could not be measured: the App Store could not be reached.");

class MeasurementFailureViewsTest : public Views::Testing::StoreWorkspaceFixture
{
protected:
    // Motion is off because the tests read hidden states and texts directly after a change.
    void SetUp() override { Views::Motion::setEnabled(false); }

    // Makes every measurement of this term fail with a transport error until the term is removed
    // from the failures.
    void failWithoutConnection(const QString &term)
    {
        measurement.failures.insert(term, std::make_exception_ptr(Services::iTunesError::transport(
                                              QStringLiteral("Connection refused"))));
    }

    Views::Testing::RecordingClipboard clipboard;
    // Parent of the banner and rows. It deletes the banner, which is created with new; the rows
    // are locals and go before it.
    QWidget host;
};

TEST_F(MeasurementFailureViewsTest, TheBannerSaysWhyKeywordsOfTheSelectedAppWereNotMeasured)
{
    TrackedApp *app = addApp(42);
    Keyword *timer = addKeyword(app, QStringLiteral("focus timer"));
    Keyword *rain = addKeyword(app, QStringLiteral("rain"));
    TrackedApp *other = addApp(43, 1);
    addKeyword(other, QStringLiteral("sleep"));
    Store::AppStore &store = makeStore();
    store.setSelectedApp(app);
    auto *banner = new MeasurementFailureBanner(stores(), &host);
    EXPECT_TRUE(banner->isHidden());
    EXPECT_TRUE(banner->text().isEmpty());

    failWithoutConnection(QStringLiteral("focus timer"));
    // One keyword fails and the other is measured, so the sentence must count 1, not the 2 that
    // were refreshed.
    measurement.live.insert(QStringLiteral("rain"), {metricsOf(3, 20, 30, 40), {}});
    syncWait(store.refreshKeywords({timer, rain}));
    EXPECT_FALSE(banner->isHidden());
    EXPECT_EQ(banner->text(), unreachableSentence);

    // Another app's keywords were all measured: its table carries no banner.
    store.setSelectedApp(other);
    EXPECT_TRUE(banner->isHidden());
    store.setSelectedApp(app);
    EXPECT_EQ(banner->text(), unreachableSentence);

    // The next refresh measures the keyword: the banner leaves.
    measurement.failures.remove(QStringLiteral("focus timer"));
    // Both steps are needed for a success: the failure is taken away and an answer for the same
    // term put in its place.
    measurement.live.insert(QStringLiteral("focus timer"), {metricsOf(5, 20, 30, 40), {}});
    clock->advance(60);
    syncWait(store.refreshKeywords({timer}));
    EXPECT_TRUE(banner->isHidden());
    EXPECT_TRUE(banner->text().isEmpty());
}

TEST_F(MeasurementFailureViewsTest, AFailedRowIsMarkedWhetherBoundBeforeOrAfterTheFailure)
{
    TrackedApp *app = addApp(42);
    Keyword *timer = addKeyword(app, QStringLiteral("focus timer"));
    Keyword *rain = addKeyword(app, QStringLiteral("rain"));
    Store::AppStore &store = makeStore();
    store.setSelectedApp(app);
    KeywordRow row(stores(), clipboard, &host);
    row.resize(1180, KeywordRow::rowHeight);
    // Bound before any refresh, so this row has to learn of the failure while it already shows the
    // keyword.
    row.setKeyword(timer);
    EXPECT_FALSE(row.measurementFailed());
    EXPECT_EQ(row.noteLineText(), QStringLiteral("not measured yet"));

    failWithoutConnection(QStringLiteral("focus timer"));
    failWithoutConnection(QStringLiteral("rain"));
    syncWait(store.refreshKeywords({timer, rain}));
    // The tooltip speaks for the whole app: each failed row shows the count of 2, not just its own
    // keyword.
    const QString sentence = QStringLiteral("2 keywords could not be measured: the App Store could not be reached.");
    EXPECT_TRUE(row.measurementFailed());
    EXPECT_EQ(row.noteLineText(), QStringLiteral("could not be measured \u00B7 not measured yet"));
    EXPECT_EQ(row.toolTip(), sentence);

    // A row reused for another failed keyword (scrolling) shows its mark at once.
    KeywordRow reused(stores(), clipboard, &host);
    reused.setKeyword(rain);
    EXPECT_TRUE(reused.noteLineText().startsWith(KeywordRow::failedText()));
    EXPECT_EQ(reused.toolTip(), sentence);

    // Measured again, the keyword loses its mark and keeps its figures' age.
    measurement.failures.remove(QStringLiteral("focus timer"));
    measurement.live.insert(QStringLiteral("focus timer"), {metricsOf(5, 20, 30, 40), {}});
    syncWait(store.refreshKeywords({timer}));
    EXPECT_FALSE(row.measurementFailed());
    EXPECT_FALSE(row.noteLineText().contains(KeywordRow::failedText()));
    EXPECT_TRUE(row.toolTip().isEmpty());
    // Only rain is still failed, so the other row's tooltip drops from 2 keywords to 1 although
    // its own keyword was not refreshed.
    EXPECT_EQ(reused.toolTip(), unreachableSentence);
}

} // namespace
