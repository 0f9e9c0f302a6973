/*
 * Supplies the tour's fixed content: an ordered list of steps, each with its texts and a function
 * that creates its picture on demand. The first call to steps builds the list through buildSteps
 * and later calls return the same one. The sample functions provide the invented data for the
 * pictures; their results are copied into the picture functions, so those depend on nothing that
 * ends with buildSteps. No widget exists until a picture function is called.
 */
#include "Views/Tour/TutorialSteps.h"

#include "Views/Tour/MockPrimitives.h"
#include "Views/Tour/TutorialCanvas.h"

#include <QCoreApplication>

namespace Velmora::Views {
namespace {

// Looks text up under one fixed context and gives back the source text when there is no
// translation. The source text is itself the key, so editing a string, even its ** marks, detaches
// its existing translations.
QString tr(const char *text)
{
    return QCoreApplication::translate("Velmora::Views::TutorialSteps", text);
}

// Makes a picture function for a Mock type. The arguments are taken by value and stored in the
// returned function, so it can be called long after the caller's data is gone, and each call
// yields a new, independent widget. Mock must be constructible from exactly these arguments:
// canvas<MockToolbar>(caption, false) leads to new MockToolbar(false).
template<typename Mock, typename... Args>
std::function<QWidget *(QWidget *)> canvas(const char *caption, Args... args)
{
    // Translated now rather than at each call, so the function holds finished text and its
    // pictures keep the language in force when the list was built.
    const QString text = tr(caption);
    return [text, args...](QWidget *parent) -> QWidget * {
        // The mock starts without a parent, and the canvas adopts it. The canvas in turn belongs
        // to the given parent, or to the caller if that is null.
        return new TutorialCanvas(text, new Mock(args...), parent);
    };
}

// Puts the steps together in the order they are listed. The texts are translated as they are
// added, while the pictures stay functions, so this can run before there is a window to hold them.
QList<TutorialStep> buildSteps()
{
    QStringList tabTitles;
    for (const MockTab &tab : TutorialSteps::sampleTabs())
        tabTitles << tab.title;
    // The caption is derived from the tab titles so that it cannot drift from the picture.
    // Untranslated, it reads "Settings: General, Intelligence, Apple Search Ads"; the space after
    // the colon is part of the translated string.
    const QString settingsCaption = tr("Settings: ") + tabTitles.join(QStringLiteral(", "));

    QList<TutorialStep> steps;
    // This picture gets the same keywords as the next step's table, so the two drawings agree.
    steps << TutorialStep{
        QStringLiteral("square.grid.2x2"), PaletteRole::accent, tr("Your apps live in the sidebar"),
        tr("Every app you track gets its own workspace: its keywords, competitors, market and trending data are all "
           "scoped to the app selected here."),
        {tr("**Add App** searches the live App Store, so you can track any app, yours or a competitor's."),
         tr("Switching apps is instant. Data already fetched is cached on disk and reused."),
         tr("The sidebar picks *which app*. The view menu in the toolbar picks *what you see about it*, that is the "
            "next step.")},
        canvas<MockSidebar>("Sidebar with tracked apps, next to that app's keyword table", TutorialSteps::sampleApps(),
                            TutorialSteps::sampleKeywords())};
    steps << TutorialStep{
        QStringLiteral("text.magnifyingglass"), PaletteRole::accent, tr("Keywords are the core workspace"),
        tr("Each row is a term you track for the selected app, scored on how many people search it, how hard it is to "
           "win, and where you currently rank."),
        {tr("**Demand** is audience size. **Difficulty** is how entrenched the incumbents are."),
         tr("**Rank** shows your live position, with a momentum chip for movement over the last seven days."),
         tr("Click any row to open the full drill-down for that term.")},
        canvas<MockKeywordTable>("The keyword table for the selected app", TutorialSteps::sampleKeywords())};
    // The six modes the view menu really offers, in its order.
    steps << TutorialStep{
        QStringLiteral("rectangle.stack"), PaletteRole::accent, tr("This menu switches the whole workspace"),
        tr("The dropdown in the toolbar (it reads “Keywords” by default) is the main control in the app. It swaps the "
           "entire view for the selected app between six workspaces."),
        {tr("**Keywords** is the default: your tracked terms and their scores."),
         tr("**Ranking For** works the other way round: it finds the terms the App Store already shows your app for, "
            "so you are not guessing from an empty list."),
         tr("**Your Space** rolls your whole keyword set into one picture."),
         tr("**Competitors**, **Trending**, and **App Rating** each reframe the same app from a different angle."),
         tr("If a section seems missing, it is almost always behind this menu.")},
        canvas<MockViewModeMenu>("The view menu and the six workspaces it switches between",
                                 TutorialSteps::sampleModes())};
    steps << TutorialStep{
        QStringLiteral("slider.horizontal.3"), PaletteRole::accent, tr("The rest of the toolbar"),
        tr("Refresh live data, switch storefront, change sorting, and add keywords, all from the top bar. A progress "
           "bar appears while data loads."),
        {tr("The **storefront** picker changes the country for every metric on screen."),
         tr("Fetches are paced to stay inside Apple's rate limit, so a big refresh fills in progressively rather than "
            "all at once."),
         tr("Anything you click jumps ahead of background loading.")},
        canvas<MockToolbar>("Toolbar: refresh, view menu, storefront, sort, and Add Keywords", false)};
    // No data is passed here, so the argument pack is empty and each call runs new
    // MockKeywordDetail().
    steps << TutorialStep{
        QStringLiteral("chart.bar.doc.horizontal"), PaletteRole::accent, tr("Drill into any keyword"),
        tr("Opening a keyword shows its full scoring breakdown plus every app currently ranking for that term, so you "
           "can judge whether it is winnable."),
        {tr("**Apps in Ranking** is the live leaderboard for the term."),
         tr("**Performance History** builds over time as you refresh, charting your position.")},
        canvas<MockKeywordDetail>("Keyword detail with live ranking")};
    // This step and the trending one after it use the attention colour in place of the accent.
    steps << TutorialStep{
        QStringLiteral("person.2"), PaletteRole::attention, tr("Competitors and Market"),
        tr("Competitors shows which apps fight you for the same terms and how much overlap each has. Market sizes up "
           "your whole category."),
        {tr("Overlap is computed from the terms you both rank for, not guesswork."),
         tr("Open a competitor to mine the keywords they rank for and add the good ones.")},
        canvas<MockCompetitorTable>("Competitors ranked by keyword overlap", TutorialSteps::sampleCompetitors())};
    steps << TutorialStep{
        QStringLiteral("flame"), PaletteRole::attention, tr("Trending finds new terms"),
        tr("Rising searches in your niche that you are not tracking yet, scored by demand and how relevant they are to "
           "your app."),
        {tr("Click a trending term to see which apps rank for it before you commit."),
         tr("The **+** button starts tracking it immediately.")},
        canvas<MockTrendingList>("Trending terms in your niche", TutorialSteps::sampleTrends())};
    steps << TutorialStep{
        QStringLiteral("square.grid.3x3"), PaletteRole::accent, tr("Categories compare the whole store"),
        tr("Every App Store category sized by audience, difficulty, estimated downloads and revenue, so you can see "
           "where the room actually is."),
        {tr("Click a category to see its top search terms."),
         tr("Revenue and download figures are modeled estimates, useful for comparison rather than as exact numbers.")},
        canvas<MockCategoryTable>("Category comparison grid", TutorialSteps::sampleCategories())};
    // This desktop has no on-device language model: without AI the system runs without one.
    const QList<MockTab> tabs = TutorialSteps::sampleTabs();
    // The canvas helper does not fit here: it takes a literal and translates it, whereas this
    // caption is already translated and joined. The function is therefore written out, capturing
    // the caption and the tabs by value because both locals end with buildSteps.
    steps << TutorialStep{
        QStringLiteral("gearshape"), PaletteRole::secondary, tr("Settings, and you are set"),
        tr("Choose your default storefront, control how often data refreshes, and optionally connect an AI provider "
           "or Apple Search Ads for sharper estimates."),
        {tr("**Intelligence**: switch on AI to use your own Claude or OpenAI key. Left off, Velmora runs without a "
            "language model."),
         tr("**Apple Search Ads**: connecting your account calibrates demand with real impression data."),
         tr("Reopen this tour anytime from **Help → Velmora Tour**.")},
        [settingsCaption, tabs](QWidget *parent) -> QWidget * {
            return new TutorialCanvas(settingsCaption, new MockSettingsList(tabs), parent);
        }};
    return steps;
}

} // namespace

// The reference stays valid until the program shuts down, so callers may keep it or point into the
// list.
const QList<TutorialStep> &TutorialSteps::steps()
{
    // Initialised once, on the first call, and safely even if several threads arrive together.
    // Translators must be installed before that call, since a later change of language does not
    // rebuild the list.
    static const QList<TutorialStep> list = buildSteps();
    return list;
}

// App names are literals and stay the same in every language. Only the first entry sets the flag.
QList<MockApp> TutorialSteps::sampleApps()
{
    return {{QStringLiteral("Tallygrove"), namedColor(NamedColor::indigo), true},
            {QStringLiteral("Brightmint"), namedColor(NamedColor::pink), false},
            {QStringLiteral("Sipwell"), namedColor(NamedColor::cyan), false}};
}

// Used by both the sidebar and the keyword table steps, so an edit here changes both pictures. The
// signed changes such as "+7" are ready-made text and are not calculated from the numbers beside
// them.
QList<MockKeyword> TutorialSteps::sampleKeywords()
{
    return {{QStringLiteral("habit tracker"), 78, 41, 6, QStringLiteral("+7")},
            {QStringLiteral("daily planner"), 64, 55, 14, QStringLiteral("-2")},
            {QStringLiteral("routine builder"), 52, 28, 3, QStringLiteral("+11")}};
}

// These titles repeat the names in the view menu step, whose text and caption both say six.
// Adding, removing or renaming a mode means changing those strings as well.
QList<MockMode> TutorialSteps::sampleModes()
{
    return {{QStringLiteral("list.bullet.rectangle"), tr("Keywords"), tr("Your tracked terms and their scores")},
            {QStringLiteral("list.star"), tr("Ranking For"), tr("Terms you already place for")},
            {QStringLiteral("chart.pie"), tr("Your Space"), tr("Your whole keyword set rolled up")},
            {QStringLiteral("person.2"), tr("Competitors"), tr("Apps fighting you for the same terms")},
            {QStringLiteral("flame"), tr("Trending"), tr("Rising terms you are not tracking yet")},
            {QStringLiteral("star.circle"), tr("App Rating"), tr("How your listing scores in its category")}};
}

// Written in descending order, 92, 74, 61, to match the caption's claim of a ranking; nothing here
// sorts them. Each shared count is translated as a whole phrase, so changing a number creates a
// new string to translate.
QList<MockCompetitor> TutorialSteps::sampleCompetitors()
{
    return {{QStringLiteral("Daybeads"), namedColor(NamedColor::orange), 92, tr("18 shared")},
            {QStringLiteral("Questling"), namedColor(NamedColor::purple), 74, tr("12 shared")},
            {QStringLiteral("Checkwren"), namedColor(NamedColor::teal), 61, tr("9 shared")}};
}

// Scores are fractions, 0.88 rather than 88, unlike the whole numbers used for keywords and
// competitors.
QList<MockTrend> TutorialSteps::sampleTrends()
{
    return {{QStringLiteral("sleep sounds"), 0.88}, {QStringLiteral("focus timer"), 0.71},
            {QStringLiteral("water reminder"), 0.63}};
}

// Category names are translated, but the amounts are fixed text, so their currency sign and
// decimal point do not follow the locale.
QList<MockCategory> TutorialSteps::sampleCategories()
{
    return {{tr("Health & Fitness"), 82, 0.92, QStringLiteral("~$55.7K")},
            {tr("Productivity"), 76, 0.84, QStringLiteral("~$31.2K")},
            {tr("Lifestyle"), 80, 0.9, QStringLiteral("~$21.6K")}};
}

// buildSteps calls this twice, once for the settings caption and once for the picture, so a tab
// added here appears in both, in the same order. Only the first tab sets the flag.
QList<MockTab> TutorialSteps::sampleTabs()
{
    return {{QStringLiteral("gearshape"), tr("General"), true},
            {QStringLiteral("sparkles"), tr("Intelligence"), false},
            {QStringLiteral("chart.bar.doc.horizontal"), tr("Apple Search Ads"), false}};
}

} // namespace Velmora::Views
