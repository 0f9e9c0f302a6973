#pragma once

// The rankings gallery renders the ranking screen and the research sheets in every state, in both
// appearances, to PNG files for review. Each screen's gallery file registers its pages once:
//
//     static const Gallery::Registration pages("track-term-button", [](const Gallery::Context &c) {
//         ... build the widget in a state ...
//         return Gallery::save(widget, c, "track-term-button-untracked");
//     });
//
// velmora-rankings-gallery [output folder] [name part]: every page (or those whose name contains
// the part), light then dark. Works offscreen; every App Store address points at this machine.

#include "Views/Keywords/tests/KeywordTableFixture.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace Velmora::Demo {
class FakeAppStoreServer;
}

namespace Velmora::Views::Gallery {

struct Context
{
    QString outDir;
    // "light" or "dark", applied to the application before the page renders.
    QString appearance;
    // A folder for the page's own files (icons), emptied after the page.
    QString scratchDir;
};

using Render = std::function<bool(const Context &context)>;

// Registers a page at start-up (a static of the gallery file); pages run in name order.
struct Registration
{
    Registration(const char *name, Render render);
};

// Shows the widget off screen, lets its timers and loads run a moment and writes it to
// "<out>/<name>-<appearance>.png". False (and a line saying so) when the file could not be written.
bool save(QWidget *widget, const Context &context, const QString &name);
// Runs the event loop for `ms` milliseconds.
void settle(int ms = 300);
// Runs the event loop until `done` holds, for at most `limitMs` milliseconds; whether it holds.
bool settleUntil(const std::function<bool()> &done, int limitMs = 60000);
// A square gradient icon written to the scratch folder; returns its file URL (icon views load it).
QString makeIcon(const Context &context, const QString &name, QColor from, QColor to);

// A workspace on a temporary SQLite file with every store of the application around it. The App
// Store and the cache service are fakes on this machine: with no routes (every read fails at once),
// or the demo's invented App Store after serveDemoStore(). Waits let the event loop run (loops that
// pause between passes do not spin), while no real time passes for them.
class Workspace final : public Testing::KeywordWorkspaceData
{
public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;

    // Points the stores made after it at the demo's App Store (search, lookup, hints, reviews,
    // charts, product pages and icons); its own app is Demo::FakeAppStoreCatalog::demoAppId.
    void serveDemoStore();
    Store::AppStore &makeStore();
    Store::Workspace &makeWorkspace()
    {
        makeStore();
        return stores();
    }

private:
    std::shared_ptr<Support::Clock> m_storeClock;
    std::unique_ptr<Demo::FakeAppStoreServer> m_demo;
    std::unique_ptr<Services::AppStoreClient> m_demoClient;
};

std::unique_ptr<Workspace> makeWorkspace();

} // namespace Velmora::Views::Gallery
