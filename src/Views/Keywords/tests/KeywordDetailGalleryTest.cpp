// Renders the keyword detail, its sheets and the first-steps card in the light and the dark
// appearance, checks that each rendering shows something and that the appearances differ, and
// keeps the PNG files for review when VELMORA_GALLERY_DIR names a folder (else a temporary one).

#include "KeywordDetailTestSupport.h"
#include "Research/Monetization.h"
#include "Research/MonetizationCache.h"
#include "Views/Keywords/AddKeywordsSheet.h"
#include "Views/Keywords/GettingStartedCard.h"
#include "Views/Keywords/KeywordDetail.h"
#include "Views/Keywords/TagSheet.h"
#include "Views/Kit/SymbolAudit.h"
#include "Views/Kit/Theme.h"
#include "Views/Kit/audit/ScreenAudit.h"
#include "Views/Kit/testing/StoreWorkspaceFixture.h"

#include <QDir>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QScrollArea>
#include <QSet>
#include <QTemporaryDir>

using namespace Velmora;

namespace {

// Each test calls save() once per view and appearance, and save() files the picture in m_shots
// under a key such as "tag-sheet-light". TearDown then pairs the light and dark keys, so a new
// view gets the comparison without further code as long as it is saved under one name in both
// appearances.
class KeywordDetailGalleryTest : public Views::Testing::StoreWorkspaceFixture
{
protected:
    void SetUp() override
    {
        m_dir = qEnvironmentVariable("VELMORA_GALLERY_DIR");
        // An unset variable and an empty one both read as an empty string, so either falls back to
        // the scratch folder, which QTemporaryDir removes together with the fixture.
        if (m_dir.isEmpty())
            m_dir = m_scratch.path();
        // QImage::save does not create folders, so the target must exist before the first picture
        // is written.
        QDir().mkpath(m_dir);
        KeywordDetailTestSupport::stillMotion();
        Views::Theme::install();
    }
    void TearDown() override
    {
        // Every view drawn in both appearances must look different in each.
        for (auto it = m_shots.cbegin(); it != m_shots.cend(); ++it) {
            // Starting from the light keys visits each pair once. A dark picture without a light
            // partner, such as "keyword-detail-switched-dark", is not compared here and needs its
            // own expectation.
            if (!it.key().endsWith(QStringLiteral("-light")))
                continue;
            // The six characters cut are "-light": "tag-sheet-light" becomes "tag-sheet" and then
            // "tag-sheet-dark".
            const QString dark = it.key().chopped(6) + QStringLiteral("-dark");
            // For a missing key value() would return a null image, which differs from any real
            // picture and would make the comparison pass without meaning.
            if (m_shots.contains(dark)) {
                EXPECT_NE(it.value(), m_shots.value(dark)) << dark.toStdString() << " looks like the light one";
            }
        }
        // The loops in the tests end on dark, and the appearance is set by a static call rather
        // than on the fixture, so light is put back for the test that runs next.
        Views::Theme::applyAppearance(QStringLiteral("light"));
    }

    // Shows, grabs and saves the widget; the picture must have a size and more than one colour, and
    // no text may be cut, no controls overlap and no symbol be drawn as the placeholder.
    QImage save(QWidget &widget, const QString &name, const QString &appearance)
    {
        // Cleared before the widget is shown and grabbed, so that the symbol audit below does not
        // report what an earlier view left behind.
        Views::SymbolAudit::forgetMissingSymbols();
        widget.show();
        // Lets the pending layout and polish events run, so the grab sees the final geometry.
        QCoreApplication::processEvents();
        const QImage shot = widget.grab().toImage();
        const QString key = name + QLatin1Char('-') + appearance;
        // The findings are added as non-fatal failures, so the picture is still written and can be
        // looked at when an audit complains.
        for (const auto &finding : Views::ScreenAudit::cutText(&widget, key) + Views::ScreenAudit::overlap(&widget, key)
                                       + Views::ScreenAudit::missingSymbols(&widget, key))
            ADD_FAILURE() << finding.toString().toStdString();
        EXPECT_FALSE(shot.isNull()) << key.toStdString();
        // A null image has no pixels and counts zero colours, so it fails here as well as above.
        EXPECT_GT(colourCount(shot), 1) << key.toStdString() << " is blank";
        const QString path = m_dir + QLatin1Char('/') + key + QStringLiteral(".png");
        EXPECT_TRUE(shot.save(path)) << path.toStdString();
        m_shots.insert(key, shot);
        return shot;
    }

    // Looks at every third pixel in both directions and stops at the second colour, so a result of
    // 2 means "two or more". A detail that falls only on skipped pixels is not seen.
    static int colourCount(const QImage &image)
    {
        QSet<QRgb> colours;
        for (int y = 0; y < image.height() && colours.size() < 2; y += 3)
            for (int x = 0; x < image.width() && colours.size() < 2; x += 3)
                colours.insert(image.pixel(x, y));
        return int(colours.size());
    }

    // Light comes first and dark last; the reset in TearDown and the explicit switch back to light
    // in the keyword detail test follow from that order.
    static QList<QString> appearances() { return {QStringLiteral("light"), QStringLiteral("dark")}; }

    QTemporaryDir m_scratch;
    QString m_dir;
    QMap<QString, QImage> m_shots;
};

// Ten ranking apps, seven free with purchases, two of them earning.
Research::MonetizationSummary sampleSummary()
{
    Research::MonetizationSummary summary;
    for (int i = 0; i < 10; ++i) {
        Research::AppMonetization app;
        app.appId = 100 + i;
        app.name = QStringLiteral("App %1").arg(i);
        app.model = i < 7 ? Research::MonetizationModel::freemium : Research::MonetizationModel::free;
        app.reviewsPerDay = 0.4 + i * 0.1;
        app.ratingCount = 2000 + i * 150;
        // App 0 earns 12000 and app 1 earns 8000 a month; the other eight keep the revenue field
        // as it was constructed.
        if (i < 2)
            app.estMonthlyRevenue = 12000.0 - i * 4000.0;
        summary.apps.append(app);
    }
    summary.probed = 10;
    summary.typicalIAPPrice = 4.99;
    summary.totalCompetitors = 10;
    return summary;
}

TEST_F(KeywordDetailGalleryTest, Sheets)
{
    Model::TrackedApp *app = addApp(42);
    Model::Keyword *focus = addKeyword(app, QStringLiteral("focus timer"));
    // Several tags, one of them long, give the sheet's layout something to wrap or cut.
    focus->setTags({QStringLiteral("core"), QStringLiteral("timers"), QStringLiteral("pomodoro"),
                    QStringLiteral("study"), QStringLiteral("long tail phrases")});
    Store::AppStore &store = makeStore();
    store.setSelectedApp(app);
    store.save();
    for (const QString &appearance : appearances()) {
        Views::Theme::applyAppearance(appearance);
        // The sheets are built anew after each switch, so these pictures show a view constructed
        // in its appearance. Changing a view that is already open is covered in the keyword detail
        // test.
        Views::AddKeywordsSheet empty(stores(), app);
        save(empty, QStringLiteral("add-keywords-empty"), appearance);
        Views::AddKeywordsSheet typed(stores(), app);
        // Untidy input on purpose: commas and line breaks mixed, a blank line, stray spaces and a
        // repeat that differs only in case.
        typed.setText(QStringLiteral("Focus Timer, focus timer\n\n  sleep sounds  ,\nwhite noise"));
        save(typed, QStringLiteral("add-keywords-typed"), appearance);
        Views::NewTagSheet tags(stores(), {focus});
        tags.setName(QStringLiteral("urgent"));
        save(tags, QStringLiteral("tag-sheet"), appearance);
    }
}

TEST_F(KeywordDetailGalleryTest, GettingStarted)
{
    Model::TrackedApp *app = addApp(42);
    // The second app has a negative id and a long name, and is drawn in the narrow view below,
    // where the cut-text audit fails if the name does not fit.
    Model::TrackedApp *testApp = addApp(-1);
    testApp->setName(QStringLiteral("My Test App With A Rather Long Name That Needs To Wrap"));
    makeStore();
    for (const QString &appearance : appearances()) {
        Views::Theme::applyAppearance(appearance);
        Views::GettingStartedView view(stores(), app, {}, {});
        view.resize(900, 820);
        save(view, QStringLiteral("getting-started"), appearance);
        Views::GettingStartedView narrow(stores(), testApp, {}, {});
        narrow.resize(420, 900);
        save(narrow, QStringLiteral("getting-started-narrow-test-app"), appearance);
    }
}

TEST_F(KeywordDetailGalleryTest, KeywordDetail)
{
    Model::TrackedApp *app = addApp(42);
    Store::AppStore &store = makeStore();
    // The views receive plain pointers to these two keywords, so both are declared before the
    // views and outlive them.
    Model::Keyword measured(QStringLiteral("focus timer"), QStringLiteral("us"));
    measured.setCurrentDemand(46);
    measured.setCurrentPopularity(72);
    measured.setCurrentDifficulty(38);
    measured.setCurrentConfidence(1);
    measured.setCurrentPosition(4);
    measured.setLastUpdated(QDateTime(QDate(2026, 3, 20), QTime(12, 0), Qt::UTC));
    // Each entry is day, position, demand, difficulty. Day 12 has no rank and no demand, which
    // puts a gap into the lines, and day 20 repeats the current figures set above.
    const QList<KeywordDetailTestSupport::SnapshotPoint> history = {
        {1, 18, 40, 45}, {4, 12, 42, 44}, {8, 9, 45, 41}, {12, 0, -1, 40}, {15, 6, 44, 39}, {20, 4, 46, 38}};
    for (const auto &point : history)
        KeywordDetailTestSupport::attachSnapshot(measured, point);
    Model::Keyword fresh(QStringLiteral("sleep sounds for babies"), QStringLiteral("gb"));
    Q_UNUSED(app);

    // The bottom line reads a summary kept from an earlier read of the term's market.
    Research::MonetizationCache::storeSummary(
        store.derivedCache(), Research::MonetizationCache::monetizationKey(measured.text(), measured.countryCode()),
        sampleSummary());
    for (const QString &appearance : appearances()) {
        Views::Theme::applyAppearance(appearance);
        Views::KeywordDetailView view(stores(), &measured, [] {});
        save(view, QStringLiteral("keyword-detail"), appearance);
        Views::KeywordDetailView scrolled(stores(), &measured, [] {});
        // The scroll range is known only after the view has been shown and laid out; scrolling
        // earlier would have nowhere to go.
        scrolled.show();
        QCoreApplication::processEvents();
        // The point lies far below the content, so the scroll area stops at the nearest place it
        // can reach, which is the end.
        scrolled.scrollArea()->ensureVisible(0, 10000);
        save(scrolled, QStringLiteral("keyword-detail-scrolled"), appearance);
        Views::KeywordDetailView unmeasured(stores(), &fresh, [] {});
        save(unmeasured, QStringLiteral("keyword-detail-unmeasured"), appearance);
    }

    // Built in the light appearance, then switched to dark while on screen.
    Views::Theme::applyAppearance(QStringLiteral("light"));
    Views::KeywordDetailView switched(stores(), &measured, [] {});
    switched.show();
    QCoreApplication::processEvents();
    Views::Theme::applyAppearance(QStringLiteral("dark"));
    // Saved under a name of its own with no light partner, so the next line makes the comparison
    // that TearDown skips.
    const QImage afterSwitch = save(switched, QStringLiteral("keyword-detail-switched"), QStringLiteral("dark"));
    EXPECT_NE(afterSwitch, m_shots.value(QStringLiteral("keyword-detail-light"))) << "the view kept the light colours";
}

} // namespace
