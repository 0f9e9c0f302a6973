/*
 * Checks which app the track buttons of a TermWidget act for, against a real store. The fixture
 * selects the first app while only the second tracks one of the two listed terms, so a button's
 * tracked look tells which app was consulted. looks() reduces the buttons to pairs that can be
 * compared in one go, and the last test follows a click through to the keywords of the app.
 */
#include "Views/Assistant/AgentListWidgets.h"
#include "Views/Rankings/TrackTermButton.h"

#include "Model/Country.h"
#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Store/tests/StoreFixture.h"

#include <QAbstractButton>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Views;
using Assistant::AgentTermTable;

namespace {

// The assistant's term list on a real store: two tracked apps, the second tracking "habit tracker"
// in the United States storefront.
class TermWidgetTrackTest : public Store::Testing::StoreFixture
{
protected:
    void SetUp() override
    {
        // The store must exist before apps are added, and the apps before one can be selected. The
        // numbers 100 and 200 are the ids that targetApp() is later asked for.
        makeStore();
        first = addApp(100, 0);
        second = addApp(200, 1);
        addKeyword(second, QStringLiteral("habit tracker"));
        ASSERT_TRUE(context().save());
        store->setSelectedCountry(Model::Country::lookup(QStringLiteral("us")));
        store->setSelectedApp(first);
    }

    // The order of the terms matters: row 0 is the one the second app tracks, row 1 is tracked by
    // neither, and the expected pairs follow that order.
    static AgentTermTable table(std::optional<qint64> appId)
    {
        AgentTermTable terms{QStringLiteral("Terms"), appId, {}};
        for (const char *term : {"habit tracker", "daily planner"})
            terms.rows.append({QString::fromUtf8(term), 40, 30, std::nullopt});
        return terms;
    }

    // Whether each row shows a button, and whether that button shows its term as tracked.
    static QList<std::pair<bool, bool>> looks(const TermWidget &widget)
    {
        QList<std::pair<bool, bool>> found;
        // isHidden() is false for a child not hidden explicitly, even while its window is not
        // shown. These widgets are never shown, so isVisible() would be false throughout.
        for (const TrackTermButton *button : widget.trackButtons())
            found.append({!button->isHidden(), button->showsTracked()});
        return found;
    }

    Model::TrackedApp *first = nullptr;
    Model::TrackedApp *second = nullptr;
};

using Looks = QList<std::pair<bool, bool>>;

} // namespace

TEST_F(TermWidgetTrackTest, TheButtonsTrackForTheTablesAppOrTheSelectedOne)
{
    EXPECT_EQ(TermWidget::targetApp(*store, std::nullopt), first);
    EXPECT_EQ(TermWidget::targetApp(*store, 200), second) << "a tracked app other than the selected one";
    EXPECT_EQ(TermWidget::targetApp(*store, 100), first);
    EXPECT_EQ(TermWidget::targetApp(*store, 999), first) << "an app no longer tracked falls back to the selection";

    TermWidget named(table(200), store.get());
    TermWidget unnamed(table(std::nullopt), store.get());
    EXPECT_EQ(looks(named), (Looks{{true, true}, {true, false}}));
    EXPECT_EQ(looks(unnamed), (Looks{{true, false}, {true, false}}));

    // The selection moves the buttons of a table without an app, not those of a table naming one.
    store->setSelectedApp(second);
    // The same widget is read again, so its buttons have to follow the store's selection without
    // being rebuilt by the test.
    EXPECT_EQ(looks(unnamed), (Looks{{true, true}, {true, false}}));
    store->setSelectedApp(nullptr);
    EXPECT_EQ(looks(unnamed), (Looks{{false, false}, {false, false}})) << "no target: no buttons";
    EXPECT_EQ(looks(named), (Looks{{true, true}, {true, false}}));

    TermWidget bare(table(std::nullopt));
    EXPECT_TRUE(bare.trackButtons().isEmpty()) << "without a store the list only shows its terms";
}

TEST_F(TermWidgetTrackTest, AClickTracksTheTermForTheTablesApp)
{
    TermWidget named(table(200), store.get());
    ASSERT_EQ(named.trackButtons().size(), 2);
    TrackTermButton *planner = named.trackButtons().at(1);
    ASSERT_TRUE(planner->button());
    planner->button()->click();
    // The look is checked straight after the click, whereas the keyword's arrival in the app is
    // polled for below, for up to five seconds.
    EXPECT_TRUE(planner->showsTracked());
    const auto tracks = [](const Model::TrackedApp *app, const QString &text) {
        // Fetched on each call, so the polling sees a keyword added since the last try.
        const QList<Model::Keyword *> keywords = app->keywords();
        return std::any_of(keywords.cbegin(), keywords.cend(),
                           [&text](const Model::Keyword *keyword) { return keyword->data().text == text; });
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return tracks(second, QStringLiteral("daily planner")); }, 5000));
    // The first app is the selected one, so this shows that the table's app wins over the
    // selection.
    EXPECT_FALSE(tracks(first, QStringLiteral("daily planner")));
}
