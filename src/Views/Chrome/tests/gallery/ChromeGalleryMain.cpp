// Renders the workspace chrome in the light and the dark appearance to PNG files for review:
// velmora-chrome-gallery [output folder] (default ./chrome-gallery). Works offscreen; every App
// Store address points at this machine, and icons are local files.

#include "Model/AppSettings.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Model/UserDefaults.h"
#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Research/SuggestionStore.h"
#include "Services/HintsCache.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"
#include "Support/HttpClient.h"
#include "Support/ManualClock.h"
#include "Views/Chrome/AddAppPopover.h"
#include "Views/Chrome/AddAppSheet.h"
#include "Views/Chrome/AppSidebar.h"
#include "Views/Chrome/CountryPicker.h"
#include "Views/Chrome/CreateTestAppSheet.h"
#include "Views/Chrome/MainToolbar.h"
#include "Views/Chrome/PillButton.h"
#include "Views/Kit/testing/TestWorkspace.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Theme.h"
#include "Views/Kit/Typography.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

using namespace Velmora;
using namespace Velmora::Views;
using namespace std::chrono_literals;

namespace {

// Runs the event loop for up to five passes of 30 ms. A pass ends early when nothing is pending,
// so an idle program gets through quickly, while work posted by one pass (a layout request, a
// repaint) can still be handled by a later one.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 30);
}

// Shows the widget, lets its events run, grabs it and writes the picture, and returns false if the
// file could not be written. The widget stays shown afterwards, so callers can change state and
// save the same one again, and they hide menus themselves.
bool save(QWidget *widget, const QString &path)
{
    // Has to be set before show(): the widget then gets polished, laid out and marked visible
    // without a window appearing on the desktop.
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    settle();
    // The grab is in device pixels: at a device pixel ratio of 2, a 270 by 560 sidebar gives a 540
    // by 1120 image. The format follows from the ".png" ending of the path.
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

// Draws a 256 pixel icon, a diagonal gradient from a to b with a white ring, and returns it as a
// file URL string, the form in which the app records below take their icons.
QString makeIcon(const QString &dir, const QString &name, QColor a, QColor b)
{
    QImage img(256, 256, QImage::Format_ARGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 256, 256);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    // A new QImage holds uninitialised pixels. This fill covers all of them, which is why no
    // separate clear is needed.
    p.fillRect(img.rect(), g);
    // The 20 wide pen straddles the radius of 70, so the ring reaches from 60 to 80 pixels around
    // the centre.
    p.setPen(QPen(Qt::white, 20));
    p.drawEllipse(QPointF(128, 128), 70, 70);
    p.end();
    const QString path = dir + QLatin1Char('/') + name;
    img.save(path);
    return QUrl::fromLocalFile(path).toString();
}

// A workspace on a scratch database with three apps.
struct Workspace
{
    // Builds the parts in order of need: clock and defaults first, then container, settings and
    // clients, then the store that uses them, and last the test workspace around the store. All
    // files go below dir, which must outlive this object.
    explicit Workspace(const QString &dir)
        : clock(std::make_shared<Support::ManualClock>())
        , defaults(Model::UserDefaults::fromFile(dir + QStringLiteral("/defaults.ini")))
    {
        // Replaces the standard defaults for the whole program, not just for this object. main()
        // sets them back to null at the end of each pass.
        Model::UserDefaults::setStandard(defaults);
        QString error;
        container = Model::ModelContainer::open(dir + QStringLiteral("/workspace.sqlite"), &error);
        settings = std::make_unique<Model::AppSettings>(defaults);
        const QUrl nowhere(QStringLiteral("http://127.0.0.1:9"));
        client = std::make_unique<Services::AppStoreClient>(Support::HttpClient::shared(), clock,
                                                            Services::AppStoreEndpoints::allAt(nowhere),
                                                            std::make_shared<Services::HintsCache>());
        cache = std::make_unique<Services::CacheClient>(Services::CacheClient::Configuration{},
                                                        Support::HttpClient::shared(), clock);
        Store::AppStoreEnvironment environment;
        environment.clock = clock;
        environment.derivedCachePath = dir + QStringLiteral("/derived.json");
        // The environment carries plain pointers; the clients remain owned by this struct.
        environment.appStoreClient = client.get();
        environment.cacheClient = cache.get();
        // Captured events are dropped.
        environment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        store = std::make_unique<Store::AppStore>(*container->mainContext(), *settings, nullptr, environment);
        stores = std::make_unique<Views::Testing::TestWorkspace>(
            *store, Views::Testing::TestWorkspace::Parts{client.get(), cache.get(), nullptr, nullptr, defaults});
    }
    // Inserts an app and saves at once. The context takes ownership of the model, so the returned
    // pointer is only borrowed and must not be deleted.
    Model::TrackedApp *add(qint64 id, const QString &name, const QString &icon, bool isTest, int index)
    {
        Model::TrackedApp::Data data;
        data.trackId = id;
        data.name = name;
        data.iconURL = icon;
        data.isTest = isTest;
        data.sortIndex = index;
        auto *app = container->mainContext()->insert(std::make_unique<Model::TrackedApp>(data));
        container->mainContext()->save();
        return app;
    }

    // Declaration order matters: members are destroyed in reverse, so the test workspace and the
    // store go before the clients, settings and container they were built on.
    std::shared_ptr<Support::ManualClock> clock;
    std::shared_ptr<Model::UserDefaults> defaults;
    std::unique_ptr<Model::ModelContainer> container;
    std::unique_ptr<Model::AppSettings> settings;
    std::unique_ptr<Services::AppStoreClient> client;
    std::unique_ptr<Services::CacheClient> cache;
    std::unique_ptr<Store::AppStore> store;
    std::unique_ptr<Views::Testing::TestWorkspace> stores;
};

// Sets only the fields given here; the rest keep the defaults of AppStoreApp.
Model::AppStoreApp record(qint64 id, const QString &name, const QString &seller, double rating, qint64 count,
                          const QString &icon)
{
    Model::AppStoreApp app;
    app.trackId = id;
    app.trackName = name;
    app.sellerName = seller;
    app.averageUserRating = rating;
    app.userRatingCount = count;
    app.artworkUrl100 = icon;
    return app;
}

// Puts a caption above the content. The frame becomes the content's parent and is itself returned
// without one, so the caller owns the frame and deleting it deletes the content too.
QWidget *framed(QWidget *content, const QString &caption)
{
    auto *frame = new QWidget;
    frame->setAutoFillBackground(true);
    auto *v = new QVBoxLayout(frame);
    v->setContentsMargins(16, 12, 16, 16);
    auto *label = new QLabel(caption, frame);
    label->setFont(Typography::systemFont(11));
    v->addWidget(label);
    content->setParent(frame);
    v->addWidget(content);
    return frame;
}

} // namespace

// Draws every scene once per appearance, on a new workspace each time. A failed picture does not
// stop the run; it only turns the exit code to 1.
int main(int argc, char **argv)
{
    // Qt reads the scale factor while QApplication is constructed, so it has to be set before
    // that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    Theme::install();
    // With motion off, a picture is not taken halfway through a transition.
    Motion::setEnabled(false);
    // Fixes the default locale so that number formatting does not vary with the machine's
    // settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString out =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + QStringLiteral("/chrome-gallery");
    QDir().mkpath(out);
    // Lives outside the loop because both passes load the icon files from it.
    QTemporaryDir scratch;
    const QString iconA = makeIcon(scratch.path(), QStringLiteral("a.png"), QColor(255, 120, 80), QColor(200, 40, 120));
    const QString iconB = makeIcon(scratch.path(), QStringLiteral("b.png"), QColor(60, 140, 255), QColor(20, 200, 160));

    bool ok = true;
    for (const char *appearance : {"light", "dark"}) {
        Theme::applyAppearance(QLatin1String(appearance));
        const QString suffix = QLatin1Char('-') + QLatin1String(appearance) + QStringLiteral(".png");
        // A new folder for each pass: the dark pass would otherwise open the database filled by
        // the light one, and its empty sidebar would list apps. Declared before ws, so it is
        // removed only after the workspace is gone.
        QTemporaryDir dir;
        Workspace ws(dir.path());
        Store::AppStore &store = *ws.store;
        Store::Workspace &workspace = ws.stores->workspace();

        // Sidebar, empty.
        {
            AppSidebar sidebar(workspace, {});
            sidebar.resize(270, 560);
            // save() stands to the left of && so that it still runs after an earlier failure. With
            // the operands swapped, the first failure would skip all later pictures.
            ok = save(&sidebar, out + QStringLiteral("/sidebar-empty") + suffix) && ok;
        }
        Model::TrackedApp *focus = ws.add(1001, QStringLiteral("Focus Flow: Pomodoro Timer"), iconA, false, 0);
        ws.add(1002, QStringLiteral("Habit Garden — Daily Routine Tracker With Streaks"), iconB, false, 1);
        // The test app has a negative id and no icon.
        ws.add(-1, QStringLiteral("Watchlist"), QString(), true, 2);
        store.setSelectedApp(focus);
        store.addKeywords(QStringLiteral("pomodoro, focus timer, study timer"), focus, false);
        // Tags whatever keywords are visible now, so it must come after they are added. The
        // filtered toolbar below uses this tag.
        store.addTag(QStringLiteral("core"), store.visibleKeywords());
        {
            AppSidebar sidebar(workspace, {});
            sidebar.resize(270, 560);
            ok = save(&sidebar, out + QStringLiteral("/sidebar-apps") + suffix) && ok;
            // The same sidebar is saved again, so this picture shows how a living widget follows a
            // change in the store.
            store.setGlobalPage(Store::AppStore::GlobalPage::searchAds);
            ok = save(&sidebar, out + QStringLiteral("/sidebar-page") + suffix) && ok;
            store.setGlobalPage(std::nullopt);
            sidebar.showAddOptions();
            settle();
            // Without a popover there is nothing to grab; no file is written and ok stays as it
            // was.
            if (QWidget *popover = sidebar.addPopover())
                ok = save(popover, out + QStringLiteral("/sidebar-add-popover") + suffix) && ok;
        }

        // Toolbar: an app with progress, and no app.
        {
            Research::SuggestionStore::Suggestions mined;
            // Stores 1250 distinct phrases, "phrase 0" to "phrase 1249", under the key of the
            // selected app before the toolbar is built.
            for (int i = 0; i < 1250; ++i)
                mined.append({QStringLiteral("phrase %1").arg(i), 1, false});
            workspace.suggestions.storeSuggestions(store.appKey(*focus), mined);
            MainToolbar toolbar(workspace, {});
            toolbar.resize(1180, 44);
            // Ten ids begin and six end, which leaves 7 to 10 open, so the first toolbar picture
            // is taken with the refresh at 6 of 10. The remaining four end right after it.
            store.beginRefresh({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
            store.endRefresh({1, 2, 3, 4, 5, 6});
            ok = save(&toolbar, out + QStringLiteral("/toolbar-app") + suffix) && ok;
            store.endRefresh({7, 8, 9, 10});
            store.setViewMode(Store::AppStore::ViewMode::aggregate);
            store.setActiveTagFilter(QStringLiteral("core"));
            ok = save(&toolbar, out + QStringLiteral("/toolbar-your-space-filtered") + suffix) && ok;
            // Filter and view mode go back before the menus are drawn, so that they and the later
            // scenes start from the plain keyword view.
            store.setActiveTagFilter(std::nullopt);
            store.setViewMode(Store::AppStore::ViewMode::keywords);
            QMenu *tags = toolbar.tagMenu();
            ok = save(tags, out + QStringLiteral("/toolbar-tag-menu") + suffix) && ok;
            // save() leaves the menu shown, so it is closed before the next one opens.
            tags->hide();
            QMenu *more = toolbar.moreMenu();
            ok = save(more, out + QStringLiteral("/toolbar-more-menu") + suffix) && ok;
            more->hide();
            store.setSelectedApp(nullptr);
            ok = save(&toolbar, out + QStringLiteral("/toolbar-no-app") + suffix) && ok;
            // Selects the app again for the scenes that follow.
            store.setSelectedApp(focus);
        }

        // Pills and the storefront picker.
        {
            // Has no parent yet. The layout makes the buttons and the picker children of row, and
            // framed() then hands row to the frame, whose unique_ptr deletes them all.
            auto *row = new QWidget;
            auto *h = new QHBoxLayout(row);
            h->setSpacing(16);
            h->addWidget(new PillButton(QStringLiteral("Add Keywords"), QStringLiteral("plus"), PaletteRole::accent,
                                        false, {}));
            h->addWidget(new PillButton(QStringLiteral("Measuring"), QStringLiteral("plus"), PaletteRole::accent, true,
                                        {}));
            auto *disabled = new PillButton(QStringLiteral("Add Keywords"), QStringLiteral("plus"),
                                            PaletteRole::accent, false, {});
            disabled->setEnabled(false);
            h->addWidget(disabled);
            h->addWidget(new PillButton(QStringLiteral("Attention"), QStringLiteral("sparkles"),
                                        PaletteRole::attention, false, {}));
            // Selected before either picker is built, and set back to "us" at the end of the block
            // so the sheets do not start in this storefront.
            store.selectCountry(Model::Country::lookup(QStringLiteral("gb")));
            h->addWidget(new CountryPicker(workspace));
            std::unique_ptr<QWidget> frame(framed(row, QStringLiteral("PillButton: plain, spinner, disabled, attention; CountryPicker (GB)")));
            ok = save(frame.get(), out + QStringLiteral("/pills-picker") + suffix) && ok;
            CountryPicker picker(workspace);
            QMenu *menu = picker.menu();
            ok = save(menu, out + QStringLiteral("/picker-menu") + suffix) && ok;
            menu->hide();
            store.selectCountry(Model::Country::lookup(QStringLiteral("us")));
        }

        // Test-app sheet, fresh and filled.
        {
            CreateTestAppSheet sheet(workspace);
            ok = save(&sheet, out + QStringLiteral("/test-app-sheet") + suffix) && ok;
            sheet.nameField()->setText(QStringLiteral("  Watchlist Pro"));
            sheet.descriptionEditor()->setPlainText(QStringLiteral("Find what to watch tonight."));
            ok = save(&sheet, out + QStringLiteral("/test-app-sheet-filled") + suffix) && ok;
        }

        // Add-app sheet: empty, results, and a link from another storefront.
        {
            AddAppSheet::Environment env;
            // The sheets share the workspace's clock, so the scenes below move their time on with
            // advance() and need no real waiting.
            env.clock = ws.clock;
            const QString a = iconA;
            const QString b = iconB;
            // Answers any query with the same three records, the last with no ratings and no icon.
            // The captures live in the lambda object, not in the coroutine frame; that works here
            // because the body never awaits. A version that does should copy them into locals
            // first.
            env.searchAppsMerged = [a, b](QString, QString, int) -> QCoro::Task<QList<Model::AppStoreApp>> {
                co_return QList<Model::AppStoreApp>{
                    record(1, QStringLiteral("Focus Flow: Pomodoro Timer"), QStringLiteral("Quiet Labs"), 4.72, 12345, a),
                    record(2, QStringLiteral("Habit Garden"), QStringLiteral("Green Thumb Software Ltd"), 4.4, 987, b),
                    record(3, QStringLiteral("Brand New App"), QStringLiteral("Solo Developer"), 0, 0, QString())};
            };
            // Gives the record the first id asked for: a list holding 1234567890 yields that
            // trackId. value(0) returns 0 for an empty list, where indexing would be out of range.
            env.lookupApps = [a](QList<qint64> ids, QString) -> QCoro::Task<QList<Model::AppStoreApp>> {
                co_return QList<Model::AppStoreApp>{
                    record(ids.value(0), QStringLiteral("Tea Timer"), QStringLiteral("Leaf & Co"), 4.9, 2300, a)};
            };
            AddAppSheet empty(workspace, env);
            ok = save(&empty, out + QStringLiteral("/add-app-empty") + suffix) && ok;
            AddAppSheet results(workspace, env);
            results.queryField()->setText(QStringLiteral("focus"));
            // Must follow setText(), so that the 300 ms pass after the query has changed.
            ws.clock->advance(300ms);
            ok = save(&results, out + QStringLiteral("/add-app-results") + suffix) && ok;
            AddAppSheet link(workspace, env);
            link.queryField()->setText(QStringLiteral("https://apps.apple.com/gb/app/tea-timer/id1234567890"));
            ws.clock->advance(300ms);
            ok = save(&link, out + QStringLiteral("/add-app-link") + suffix) && ok;
            AddAppSheet none(workspace, env);
            none.queryField()->setText(QStringLiteral("x"));
            ok = save(&none, out + QStringLiteral("/add-app-no-results") + suffix) && ok;
        }
        // Runs while ws still exists, so the scratch defaults do not remain the standard ones
        // after their folder is deleted.
        Model::UserDefaults::setStandard(nullptr);
    }
    return ok ? 0 : 1;
}
