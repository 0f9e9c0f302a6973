// Renders the keyword table at the three reference widths, with a selection, a hovered row and
// the selection bar, and the workspace's placeholder states, in both appearances, to PNG files.

#include "KeywordTableFixture.h"

#include "Model/RankSnapshot.h"
#include "Research/MonetizationCache.h"
#include "Research/MonetizationStore.h"
#include "Views/Keywords/KeywordNoteEditor.h"
#include "Views/Keywords/KeywordRow.h"
#include "Views/Keywords/KeywordTableView.h"
#include "Views/Keywords/KeywordWorkspace.h"
#include "Views/Kit/LazyRowList.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/Theme.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <cstdio>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

// Keeps a summary of one ranking app for the term, as an earlier read would have, so the money
// cells show its figures (downloads are 1,500 per review a day).
void holdSummary(Testing::KeywordWorkspaceData &data, const QString &term, std::optional<double> revenue,
                 std::optional<double> reviewsPerDay)
{
    // With neither figure given, the summary is stored with no apps in it, which still differs
    // from holding no summary for the term.
    Research::MonetizationSummary summary;
    if (revenue || reviewsPerDay) {
        Research::AppMonetization app;
        app.appId = 1;
        app.estMonthlyRevenue = revenue;
        app.reviewsPerDay = reviewsPerDay;
        summary.apps.append(app);
    }
    Research::MonetizationCache::storeSummary(data.store->derivedCache(),
                                              Research::MonetizationCache::monetizationKey(term, QStringLiteral("us")),
                                              summary);
}

// Estimates for a few terms, one still being worked out, to show the money cells filled.
void holdDemoMarket(Testing::KeywordWorkspaceData &data)
{
    // At the rate given above, 2.1 reviews a day stand for 3,150 downloads and 0.28 for 420.
    holdSummary(data, QStringLiteral("habit tracker"), 48200.0, 2.1);
    holdSummary(data, QStringLiteral("daily planner"), 1290.0, 0.28);
    holdSummary(data, QStringLiteral("focus timer"), std::nullopt, std::nullopt);
    // Nothing waits for this load. The returned handle is dropped when the function ends, and the
    // attribute keeps the compiler from warning about the unused variable.
    [[maybe_unused]] auto reading =
        data.stores().monetization.loadMonetization(QStringLiteral("pomodoro"), QStringLiteral("us"), false,
                                                    Support::FetchPriority::user);
}

// Paints a diagonal blend of the two colours, writes it into the folder and returns a file URL as
// text. The URL only points at the file, so the folder has to last as long as anything may load
// the icon.
QString makeIcon(const QString &dir, const QString &name, QColor a, QColor b)
{
    QImage img(QSize(128, 128), QImage::Format_ARGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 128, 128);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(img.rect(), g);
    // Ends painting before the image is saved, so that no painter is still active on it when its
    // pixels are read.
    p.end();
    const QString path = dir + QLatin1Char('/') + name;
    img.save(path);
    return QUrl::fromLocalFile(path).toString();
}

// Runs the event loop for 300 ms, so that pending layout, timers and replies are handled. A plain
// sleep would block them all.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lets the widget settle, grabs it and reports the outcome on standard output. The size printed is
// the widget's own, which on a scaled display can differ from the pixel size of the image.
bool save(QWidget *widget, const QString &path)
{
    settle();
    const bool ok = widget->grab().save(path);
    std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "FAILED", qPrintable(path), widget->width(), widget->height());
    return ok;
}

// One app with ten keywords that between them show the table's different cell states. The icons
// are kept as URLs into iconDir, so callers declare the temporary folder before the Demo: it is
// then destroyed after it.
struct Demo
{
    Testing::KeywordWorkspaceData data;
    Model::TrackedApp *app = nullptr;
    QList<Model::Keyword *> keywords;

    explicit Demo(const QString &iconDir)
    {
        app = data.addApp(100, QStringLiteral("Tidy Habits"));
        const QStringList icons{makeIcon(iconDir, "a.png", QColor(255, 120, 80), QColor(200, 40, 120)),
                                makeIcon(iconDir, "b.png", QColor(60, 140, 255), QColor(20, 200, 160)),
                                makeIcon(iconDir, "c.png", QColor(250, 200, 60), QColor(240, 120, 30)),
                                makeIcon(iconDir, "d.png", QColor(120, 90, 220), QColor(60, 40, 160))};
        struct Row
        {
            const char *text;
            int position, demand, popularity, difficulty, confidence, total, iconCount;
            int earlierPosition; // a week ago; 0 for none
            QStringList tags;
            const char *note;
            int hoursAgo; // -1: never measured
        };
        const Row rows[] = {
            {"habit tracker", 1, 78, 82, 71, 2, 200, 4, 3, {"core", "v2", "later"}, "", 2},
            {"daily planner", 2, 64, 70, 58, 2, 142, 3, 2, {"core"}, "check title length", 5},
            {"focus timer", 3, 51, 48, 36, 1, 88, 4, 9, {}, "", 26},
            {"pomodoro", 7, 45, 44, 52, 1, 61, 2, 4, {"ideas"}, "", 30},
            {"routine builder", 18, 22, 31, 28, 0, 23, 1, 30, {}, "", 72},
            {"goal journal", 0, 12, 15, 19, 0, 9, 0, 0, {}, "", 240},
            {"water reminder", 45, 37, 40, 66, 1, 200, 4, 33, {"health"}, "", 3},
            {"streak counter", 0, -1, -1, -1, -1, 0, 0, 0, {}, "", -1},
            {"morning routine", 12, 58, 61, 74, 2, 176, 4, 12, {"core", "ideas"}, "compare with pomodoro", 50},
            {"mood tracker", 0, 8, 12, 81, 0, 0, 0, 0, {}, "", 1},
        };
        for (const Row &r : rows) {
            Model::Keyword *k = data.insertKeyword(app, QString::fromLatin1(r.text));
            k->setTags(r.tags);
            k->setNotes(QString::fromLatin1(r.note));
            // A row with -1 hours skips this whole block. For streak counter that means its -1
            // figures never reach the keyword, and it gets no update time and no snapshots.
            if (r.hoursAgo >= 0) {
                k->setCurrentPosition(r.position);
                k->setCurrentDemand(r.demand);
                k->setCurrentPopularity(r.popularity);
                k->setCurrentDifficulty(r.difficulty);
                k->setCurrentConfidence(r.confidence);
                k->setRankedAppsTotal(r.total);
                // Takes the first iconCount icons, so 2 gives a.png and b.png, and 0 gives an
                // empty list.
                k->setRankedAppIcons(icons.mid(0, r.iconCount));
                // Counts back from the data's own clock: 72 hours for routine builder is 259,200
                // seconds, or three days before its now.
                k->setLastUpdated(data.clock->now().addSecs(-3600 * r.hoursAgo));
                // Two points give each measured keyword a change to show. For habit tracker, 3
                // eight days ago and 1 today is a climb of two places, while pomodoro falls from 4
                // to 7.
                for (auto [days, position] : {std::pair{8, r.earlierPosition}, std::pair{0, r.position}}) {
                    Model::RankSnapshot::Data point;
                    point.date = data.clock->now().addDays(-days);
                    point.position = position;
                    k->addSnapshot(point);
                }
            }
            keywords.append(k);
        }
        // The keywords are complete and saved before the store is made over them, and the app is
        // selected last, on the finished store.
        data.context().save();
        data.makeStore();
        data.store->setSelectedApp(app);
    }
};

bool renderTable(const QString &out, const QString &appearance, int width, bool withSelection)
{
    QTemporaryDir icons;
    Demo demo(icons.path());
    // The money figures are held before the table is built, so its cells can find them from the
    // start.
    holdDemoMarket(demo.data);
    Testing::RecordingClipboard clipboard;
    KeywordTableView table(demo.data.stores(), clipboard);
    // With this attribute, show() does the usual layout and delivers show events, but no window
    // appears on the desktop.
    table.setAttribute(Qt::WA_DontShowOnScreen);
    // The height comes to 628: 52 for each of the ten demo keywords, plus 48 and 60.
    table.resize(width, 48 + 10 * 52 + 60);
    table.show();
    if (withSelection) {
        Store::AppStore &store = *demo.data.store;
        // Selects daily planner, focus timer and morning routine by their place in the demo rows.
        // Changing the order of those rows changes which ones are picked here.
        store.setSelectedKeywordIDs({demo.keywords[1]->persistentId(), demo.keywords[2]->persistentId(),
                                     demo.keywords[8]->persistentId()});
        // No pointer is over the hidden window, so an enter event is sent by hand. It goes to
        // pomodoro, which is not selected, so that the hover look shows on a plain row. Delivery
        // is immediate, which lets the event live on the stack.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(table.rowFor(demo.keywords[3]), &enter);
    }
    return save(&table, QStringLiteral("%1/table-%2%3-%4.png")
                            .arg(out)
                            .arg(width)
                            .arg(withSelection ? QStringLiteral("-selection") : QString())
                            .arg(appearance));
}

// Takes a single workspace through its placeholder states by changing the store between pictures.
// The steps build on each other, so their order matters.
bool renderWorkspaceStates(const QString &out, const QString &appearance)
{
    QTemporaryDir icons;
    Demo demo(icons.path());
    Testing::RecordingClipboard clipboard;
    KeywordWorkspace workspace(demo.data.stores(), clipboard, {});
    workspace.setAttribute(Qt::WA_DontShowOnScreen);
    workspace.resize(950, 480);
    workspace.show();
    bool ok = true;
    demo.data.store->setSearchText(QStringLiteral("zzz"));
    // The save stands before && so that it runs even when an earlier picture failed. With the
    // operands swapped, the first failure would skip all later pictures.
    ok = save(&workspace, QStringLiteral("%1/workspace-no-match-%2.png").arg(out, appearance)) && ok;
    // Clears the search first, so that the next state comes from the tag filter alone. No demo
    // keyword has the tag "nothing".
    demo.data.store->setSearchText({});
    demo.data.store->setActiveTagFilter(QStringLiteral("nothing"));
    ok = save(&workspace, QStringLiteral("%1/workspace-nothing-planted-%2.png").arg(out, appearance)) && ok;
    demo.data.store->setSelectedApp(nullptr);
    ok = save(&workspace, QStringLiteral("%1/workspace-no-app-%2.png").arg(out, appearance)) && ok;
    return ok;
}

bool renderNoteEditor(const QString &out, const QString &appearance)
{
    QTemporaryDir icons;
    Demo demo(icons.path());
    Testing::RecordingClipboard clipboard;
    KeywordTableView table(demo.data.stores(), clipboard);
    table.setAttribute(Qt::WA_DontShowOnScreen);
    table.resize(1180, 400);
    table.show();
    // Daily planner is used because it has a note, so the editor opens with text in it. The table
    // is there only to host the row; the editor alone is saved.
    KeywordRow *row = table.rowFor(demo.keywords[1]);
    row->openNoteEditor();
    return save(row->noteEditor(), QStringLiteral("%1/note-editor-%2.png").arg(out, appearance));
}

} // namespace

// The suggestion sheets' states (SuggestionSheetsGallery.cpp).
bool renderSuggestionSheets(const QString &out, const QString &appearance);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Theme::install();
    // Motion is switched off before any widget is built, so that a picture does not catch a change
    // halfway.
    Motion::setEnabled(false);
    // Fixes the default locale, so that numbers and dates formatted with it look the same whatever
    // the machine's own settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString out =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + QStringLiteral("/keywords-gallery");
    QDir().mkpath(out);

    bool ok = true;
    // The appearance is applied before each round builds its widgets, and every render function
    // makes fresh ones, so nothing is carried over from light to dark.
    for (const char *name : {"light", "dark"}) {
        const QString appearance = QLatin1String(name);
        Theme::applyAppearance(appearance);
        // Only the 1180 width is drawn with the selection and the hovered row; the others show the
        // plain table.
        for (int width : {917, 1180, 1440})
            ok = renderTable(out, appearance, width, width == 1180) && ok;
        ok = renderTable(out, appearance, 600, false) && ok;
        ok = renderWorkspaceStates(out, appearance) && ok;
        ok = renderNoteEditor(out, appearance) && ok;
        ok = renderSuggestionSheets(out, appearance) && ok;
    }
    // The exit code is 1 if any picture could not be written, though the remaining ones were still
    // attempted.
    return ok ? 0 : 1;
}
