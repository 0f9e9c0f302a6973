/*
 * Gives the shell tests a real store over temporary files and a scheduler they run by hand. The
 * fixture opens the database and settings on construction; a test then adds records and calls
 * makeStore(), which builds the store and the workspace around it. Everything shares the same
 * defaults object, so a flag written by a test is the one the views read.
 */
#pragma once

#include "Model/AppSettings.h"
#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Model/UserDefaults.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"
#include "Views/Shell/ContentView.h"
#include "Views/Shell/NotificationCenter.h"
#include "Views/Kit/testing/TestWorkspace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace Velmora::Views::Testing {

// Delayed steps held until the test runs them, with the delay each asked for.
struct ManualScheduler
{
    struct Step
    {
        std::chrono::milliseconds delay;
        std::function<void()> run;
    };
    QList<Step> pending;

    // The returned callback keeps this object's address, so the scheduler must not move and must
    // outlive whatever may still call it.
    ContentView::Scheduler scheduler()
    {
        return [this](std::chrono::milliseconds delay, std::function<void()> step) {
            pending.append({delay, std::move(step)});
        };
    }
    // Runs the steps in the order they were queued, ignoring their delays. The list is emptied
    // first, so a step that schedules another adds it to the new list, where it waits for the next
    // call and can be checked by the test.
    void runAll()
    {
        const QList<Step> steps = std::exchange(pending, {});
        for (const Step &step : steps)
            step.run();
    }
};

// A real workspace store over a temporary database and settings file.
class ShellFixture : public ::testing::Test
{
protected:
    ShellFixture()
    {
        QString error;
        container = Model::ModelContainer::open(dir.filePath(QStringLiteral("workspace.sqlite")), &error);
        // ASSERT macros return from the function and can't be used in a constructor, so a failed
        // open is recorded without stopping here.
        EXPECT_TRUE(container) << error.toStdString();
        defaults = Model::UserDefaults::fromFile(dir.filePath(QStringLiteral("settings.ini")));
        settings = std::make_unique<Model::AppSettings>(defaults);
    }
    ~ShellFixture() override
    {
        // The workspace refers to the store and goes first. Objects released with deleteLater()
        // are then deleted by hand, as no event loop runs here, while the container and settings
        // are still alive.
        testWorkspace.reset();
        store.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Model::ModelContext &context() { return *container->mainContext(); }
    // Every store of the workspace around the store makeStore() made.
    Store::Workspace &stores() { return testWorkspace->workspace(); }

    // Needed before stores() or any view. Apps added earlier are already in the database when the
    // store is built.
    Store::AppStore &makeStore()
    {
        Store::AppStoreEnvironment environment;
        environment.derivedCachePath = dir.filePath(QStringLiteral("derived-cache.json"));
        environment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        store = std::make_unique<Store::AppStore>(context(), *settings, nullptr, environment);
        testWorkspace = std::make_unique<TestWorkspace>(*store, TestWorkspace::Parts{nullptr, nullptr, nullptr, nullptr,
                                                                                     defaults});
        return *store;
    }

    Model::TrackedApp *addApp(qint64 trackId, const QString &name)
    {
        Model::TrackedApp::Data data;
        data.trackId = trackId;
        data.name = name;
        // The count is read before the insert, so the first app gets 0 and the second 1.
        data.sortIndex = int(context().appCount());
        data.dateAdded = QDateTime::currentDateTimeUtc();
        // The context takes ownership, and the returned pointer is only borrowed.
        auto *app = context().insert(std::make_unique<Model::TrackedApp>(data));
        EXPECT_TRUE(context().save()) << context().lastError().toStdString();
        return app;
    }

    Model::Keyword *addKeyword(Model::TrackedApp *app, const QString &text)
    {
        auto *keyword = context().insert(
            std::make_unique<Model::Keyword>(text, QStringLiteral("us"), QDateTime::currentDateTimeUtc()));
        keyword->setApp(app);
        EXPECT_TRUE(context().save()) << context().lastError().toStdString();
        return keyword;
    }

    // Declared first and so destroyed last: the directory is removed after the objects that use
    // its files are gone.
    QTemporaryDir dir;
    std::unique_ptr<Model::ModelContainer> container;
    std::shared_ptr<Model::UserDefaults> defaults;
    std::unique_ptr<Model::AppSettings> settings;
    std::unique_ptr<Store::AppStore> store;
    std::unique_ptr<TestWorkspace> testWorkspace;
};

} // namespace Velmora::Views::Testing
