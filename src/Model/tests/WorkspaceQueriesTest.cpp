/*
 * Checks how WorkspaceQueries turns a caller's text into tracked apps and keywords, and the exact
 * messages it throws when it cannot. Each test fills a new database through the fixture's helpers
 * and compares the returned pointers with the ones those helpers gave back. A fake source hands
 * the queries the context and whichever app the test marks as selected. The two resolve tests run
 * a table of inputs against one set of rows, chosen so that order, case and partly equal names
 * make a difference.
 */
#include "Model/WorkspaceQueries.h"

#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Velmora::Model;

namespace {

// Supplies the context and the selection without any user interface. The selected app is a public
// pointer, so a table can change it between cases while the same queries object stays in use.
class FakeWorkspace final : public WorkspaceSource
{
public:
    explicit FakeWorkspace(ModelContext &context) : m_context(context) {}
    ModelContext &context() override { return m_context; }
    TrackedApp *selectedApp() const override { return selected; }

    TrackedApp *selected = nullptr;

private:
    ModelContext &m_context;
};

class WorkspaceQueriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        container = ModelContainer::open(dir.filePath(QStringLiteral("workspace.sqlite")), &error);
        // A fatal check, because the next line dereferences the container.
        ASSERT_TRUE(container) << error.toStdString();
        workspace = std::make_unique<FakeWorkspace>(*container->mainContext());
        queries = std::make_unique<WorkspaceQueries>(*workspace);
    }

    // The context takes over the app and hands back a plain pointer for the test to compare with.
    TrackedApp *addApp(qint64 trackId, const QString &name, int sortIndex)
    {
        auto *app = context().insert(std::make_unique<TrackedApp>(trackId, name));
        app->setSortIndex(sortIndex);
        return app;
    }

    // The order in which a test calls this is the order it later expects the app's keywords in.
    Keyword *addKeyword(TrackedApp *app, const QString &text, const QString &country)
    {
        auto *keyword = context().insert(std::make_unique<Keyword>(text, country));
        keyword->setApp(app);
        return keyword;
    }

    ModelContext &context() { return *container->mainContext(); }

    // The message of the WorkspaceError a call throws, or "<no error>".
    template<class Call>
    static QString errorOf(Call call)
    {
        // Only WorkspaceError becomes text. Any other exception passes through and fails the test,
        // so a wrong error type is not taken for a wrong message.
        try {
            call();
        } catch (const WorkspaceError &error) {
            return error.message;
        }
        return QStringLiteral("<no error>");
    }

    // Members are destroyed from the last to the first: the queries, the source they use, the
    // container, and then the folder with the file.
    QTemporaryDir dir;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<FakeWorkspace> workspace;
    std::unique_ptr<WorkspaceQueries> queries;
};

TEST_F(WorkspaceQueriesTest, NoAppsTracked)
{
    // Both calls must give the same message: with nothing tracked, it makes no difference whether
    // an app was named.
    EXPECT_EQ(errorOf([&] { queries->resolveApp(QStringLiteral("Focus")); }),
              QStringLiteral("No apps are tracked in Velmora yet. Add one in the app first."));
    EXPECT_EQ(errorOf([&] { queries->resolveApp(std::nullopt); }),
              QStringLiteral("No apps are tracked in Velmora yet. Add one in the app first."));
}

TEST_F(WorkspaceQueriesTest, TrackedAppsFollowSortIndex)
{
    // Inserted against their sort order, so a list in insertion order would give B, A and fail.
    TrackedApp *b = addApp(2, QStringLiteral("B"), 5);
    TrackedApp *a = addApp(1, QStringLiteral("A"), 1);
    EXPECT_EQ(queries->trackedApps(), (QList<TrackedApp *>{a, b}));
}

TEST_F(WorkspaceQueriesTest, ResolveAppTable)
{
    // Two names contain "focus", one id is negative, and one name consists of digits that match no
    // id.
    TrackedApp *focus = addApp(1001, QStringLiteral("Focus Timer"), 0);
    TrackedApp *flow = addApp(1002, QStringLiteral("Flow Focus"), 1);
    TrackedApp *sleep = addApp(-3, QStringLiteral("Sleep"), 2);
    TrackedApp *numeric = addApp(1004, QStringLiteral("2048"), 3);
    const QString all = QStringLiteral("Focus Timer, Flow Focus, Sleep, 2048");

    // An empty error marks a case that must resolve to the expected app; otherwise only the
    // message is compared.
    struct Case
    {
        std::optional<QString> text;
        TrackedApp *selected;
        TrackedApp *expected;
        QString error;
    };
    // Blank text counts as no text and falls back to the selection, while a given name wins over
    // it. Numbers are tried as ids first, then as names. Twenty nines do not fit in 64 bits, so
    // they end up as an unknown name. "timer" is part of one name and resolves, "Focus" is part of
    // two and is refused. The "%1 %2" case fails if the message is built by chained arg calls,
    // which would replace the markers inside the caller's text.
    const Case cases[] = {
        {std::nullopt, flow, flow, {}},
        {QStringLiteral(" \n\t "), sleep, sleep, {}},
        {std::nullopt, nullptr, nullptr, QStringLiteral("Which app? Tracked apps: ") + all},
        {QStringLiteral("\n"), nullptr, nullptr, QStringLiteral("Which app? Tracked apps: ") + all},
        {QStringLiteral("1002"), nullptr, flow, {}},
        {QStringLiteral(" +1001 "), nullptr, focus, {}},
        {QStringLiteral("-3"), nullptr, sleep, {}},
        {QStringLiteral("2048"), nullptr, numeric, {}}, // no such id: tried as a name
        {QStringLiteral("focus timer"), nullptr, focus, {}},
        {QStringLiteral("SLEEP"), flow, sleep, {}},
        {QStringLiteral("timer"), nullptr, focus, {}},
        {QStringLiteral("flow"), nullptr, flow, {}},
        {QStringLiteral("Focus"), nullptr, nullptr,
         QStringLiteral("\"Focus\" matches several apps: Focus Timer, Flow Focus")},
        {QStringLiteral("  Weather "), nullptr, nullptr,
         QStringLiteral("No tracked app called \"Weather\". Tracked apps: ") + all},
        {QStringLiteral("99999999999999999999"), nullptr, nullptr,
         QStringLiteral("No tracked app called \"99999999999999999999\". Tracked apps: ") + all},
        {QStringLiteral("%1 %2"), nullptr, nullptr, QStringLiteral("No tracked app called \"%1 %2\". Tracked apps: ") + all},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        // Set for every case, null included, so no selection carries over from the case before.
        workspace->selected = c.selected;
        if (c.error.isEmpty()) {
            EXPECT_EQ(queries->resolveApp(c.text), c.expected);
        } else {
            // A call that wrongly resolves gives "<no error>" here, which shows up as a mismatch.
            EXPECT_EQ(errorOf([&] { queries->resolveApp(c.text); }), c.error);
        }
    }
}

TEST_F(WorkspaceQueriesTest, ResolveKeywordTable)
{
    TrackedApp *app = addApp(1001, QStringLiteral("Focus Timer"), 0);
    TrackedApp *other = addApp(1002, QStringLiteral("Other"), 1);
    // The same term under another app, added first, so a lookup that ignored the app would return
    // this one.
    addKeyword(other, QStringLiteral("pomodoro"), QStringLiteral("us"));
    Keyword *pomodoroGb = addKeyword(app, QStringLiteral("Pomodoro"), QStringLiteral("gb"));
    addKeyword(app, QStringLiteral("pomodoro"), QStringLiteral("us"));
    Keyword *timer = addKeyword(app, QStringLiteral("focus timer"), QStringLiteral("us"));

    struct Case
    {
        std::optional<QString> term;
        Keyword *expected;
        QString error;
    };
    // Case and surrounding blanks are ignored, but the whole term must match: "focus" is not found
    // although "focus timer" is tracked, unlike the partial matching of app names. The message
    // quotes the trimmed term.
    const Case cases[] = {
        {QStringLiteral("pomodoro"), pomodoroGb, {}}, // first in app order, any storefront
        {QStringLiteral("  POMODORO\n"), pomodoroGb, {}},
        {QStringLiteral("Focus Timer"), timer, {}},
        {std::nullopt, nullptr, QStringLiteral("A \"term\" is required.")},
        {QStringLiteral(" \t"), nullptr, QStringLiteral("A \"term\" is required.")},
        {QStringLiteral(" focus "), nullptr,
         QStringLiteral("Focus Timer does not track \"focus\". Call list_keywords to see what it does track.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.term.value_or(QStringLiteral("<none>")).toStdString());
        if (c.error.isEmpty())
            EXPECT_EQ(queries->resolveKeyword(c.term, *app), c.expected);
        else
            EXPECT_EQ(errorOf([&] { queries->resolveKeyword(c.term, *app); }), c.error);
    }
}

TEST_F(WorkspaceQueriesTest, KeywordsMatchingKeepsAppOrderAcrossStorefronts)
{
    TrackedApp *app = addApp(1001, QStringLiteral("Focus Timer"), 0);
    TrackedApp *other = addApp(1002, QStringLiteral("Other"), 1);
    Keyword *a = addKeyword(app, QStringLiteral("Pomodoro"), QStringLiteral("us"));
    addKeyword(app, QStringLiteral("study"), QStringLiteral("us"));
    Keyword *c = addKeyword(app, QStringLiteral("focus"), QStringLiteral("de"));
    Keyword *d = addKeyword(app, QStringLiteral("pomodoro"), QStringLiteral("gb"));
    addKeyword(other, QStringLiteral("focus"), QStringLiteral("us"));

    // The terms are asked for with focus first, yet the result starts with Pomodoro, so the order
    // comes from the app and not from the request. The "study" keyword and the other app's "focus"
    // must stay out.
    EXPECT_EQ(queries->keywordsMatching({QStringLiteral(" FOCUS "), QStringLiteral("pomodoro\n")}, *app),
              (QList<Keyword *>{a, c, d}));
    // An empty term or an empty list matches nothing, rather than everything.
    EXPECT_TRUE(queries->keywordsMatching({QStringLiteral("sleep"), QString()}, *app).isEmpty());
    EXPECT_TRUE(queries->keywordsMatching({}, *app).isEmpty());
}

} // namespace
