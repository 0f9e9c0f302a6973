/*
 * Runs the gallery program and supplies the tools its pages use. Registrations fill a registry
 * before main() starts; main() then goes through it once per appearance, giving each page a
 * context with the output folder and a fresh scratch folder. Pages call back into the helpers here
 * to run the event loop, draw icons and save widgets. The workspace builds the stores on a clock
 * that skips waits, and on either the routeless fake App Store or the demo server. The exit code
 * is 0 only if at least one page ran and all succeeded.
 */
#include "RankingsGallery.h"

#include "FakeAppStoreServer.h"
#include "YieldingClock.h"
#include "Store/AppleAdsSignals.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace Velmora::Views::Gallery {

namespace {

// The map is a local static because registrations in other files run during static initialisation,
// in no fixed order between files; the first one to call this creates it. It sorts by name and
// keeps pages that share one.
std::multimap<std::string, Render> &registry()
{
    static std::multimap<std::string, Render> pages;
    return pages;
}

} // namespace

Registration::Registration(const char *name, Render render)
{
    registry().emplace(name, std::move(render));
}

// Runs a nested event loop, so timers, loads and coroutines go on while the caller waits.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The widget stays shown and still belongs to the caller. The wait between show() and grab() gives
// layouts and loads time to reach the picture.
bool save(QWidget *widget, const Context &context, const QString &name)
{
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    settle();
    // The appearance in the name keeps the two passes from overwriting each other: "app-roster"
    // becomes app-roster-light.png and app-roster-dark.png.
    const QString path = QStringLiteral("%1/%2-%3.png").arg(context.outDir, name, context.appearance);
    const bool ok = widget->grab().save(path);
    std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "FAILED", qPrintable(path), widget->width(), widget->height());
    return ok;
}

QString makeIcon(const Context &context, const QString &name, QColor from, QColor to)
{
    QImage image(QSize(128, 128), QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, 128, 128);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    p.fillRect(image.rect(), gradient);
    // The painter has to let go of the image before it is saved.
    p.end();
    const QString path = context.scratchDir + QLatin1Char('/') + name + QStringLiteral(".png");
    image.save(path);
    return QUrl::fromLocalFile(path).toString();
}

bool settleUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        settle(5);
    // Asked once more, because the condition may have come true in the last 5 ms step, just as the
    // time ran out.
    return done();
}

Workspace::Workspace() : m_storeClock(std::make_shared<Testing::YieldingClock>()) {}

// Both resets are needed because the stores are base class members: left alone, they would be
// destroyed after the demo server and client, which are members of this class. The test workspace
// goes first as it refers to the store.
Workspace::~Workspace()
{
    // The stores go before the demo server and its client.
    testWorkspace.reset();
    store.reset();
}

void Workspace::serveDemoStore()
{
    m_demo = std::make_unique<Demo::FakeAppStoreServer>();
    QString error;
    // If listening fails, no demo client is made, and makeStore() falls back to the fake without
    // routes.
    if (!m_demo->listen({}, &error)) {
        std::printf("the demo App Store could not listen: %s\n", qPrintable(error));
        m_demo.reset();
        return;
    }
    m_demoClient = std::make_unique<Services::AppStoreClient>(
        http, pacingClock, Services::AppStoreEndpoints::allAt(m_demo->baseUrl()), std::make_shared<Services::HintsCache>());
}

Store::AppStore &Workspace::makeStore()
{
    // A second call replaces the stores, so references from an earlier makeStore() or
    // makeWorkspace() no longer hold. The test workspace goes first, since it was built on the old
    // store.
    testWorkspace.reset();
    store.reset();
    Services::AppStoreClient *client = m_demoClient ? m_demoClient.get() : &appStoreClient;
    Store::AppStoreEnvironment env;
    // The stores wait on the yielding clock, while the demo client is paced by the fixture's own
    // clock.
    env.clock = m_storeClock;
    env.derivedCachePath = dir.filePath(QStringLiteral("derived-cache.json"));
    env.appStoreClient = client;
    env.cacheClient = &cacheClient;
    env.capture = [](const QString &, const Model::AnalyticsProperties &) {};
    store = std::make_unique<Store::AppStore>(context(), *settings, std::make_shared<Store::AppleAdsSignals>(), env);
    testWorkspace = std::make_unique<Testing::TestWorkspace>(
        *store, Testing::TestWorkspace::Parts{client, &cacheClient, nullptr, nullptr, defaults});
    return *store;
}

std::unique_ptr<Workspace> makeWorkspace()
{
    return std::make_unique<Workspace>();
}

} // namespace Velmora::Views::Gallery

int main(int argc, char **argv)
{
    using namespace Velmora::Views;
    QApplication application(argc, argv);
    Theme::install();
    // Without animations a picture cannot catch a widget halfway through a transition.
    Motion::setEnabled(false);
    // A fixed locale keeps number and date formats the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString out =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + QStringLiteral("/rankings-gallery");
    const std::string only = argc > 2 ? std::string(argv[2]) : std::string();
    QDir().mkpath(out);

    bool ok = true;
    int rendered = 0;
    for (const char *appearance : {"light", "dark"}) {
        Theme::applyAppearance(QLatin1String(appearance));
        for (const auto &[name, render] : Gallery::registry()) {
            if (!only.empty() && name.find(only) == std::string::npos)
                continue;
            // Each page gets a new folder, deleted at the end of the pass, so icons with the same
            // name never mix between pages.
            QTemporaryDir scratch;
            const Gallery::Context context{out, QLatin1String(appearance), scratch.path()};
            // The page runs before "&& ok" is looked at, so one failure does not stop the rest.
            ok = render(context) && ok;
            ++rendered;
        }
    }
    // A name part that matches nothing counts as a failure; otherwise a mistyped name would look
    // like success.
    if (rendered == 0) {
        std::printf("no gallery page matches \"%s\"\n", only.c_str());
        return 1;
    }
    return ok ? 0 : 1;
}
