#pragma once

#include "Store/Workspace.h"
#include "Store/tests/StoreFixture.h"
#include "Views/Kit/testing/TestWorkspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

namespace Velmora::Views::Testing {

// The store tests' fixture with every store of the workspace reading the fixture's fake App Store
// server on 127.0.0.1, for views whose work goes through the App Store client.
class LiveWorkspaceFixture : public Store::Testing::StoreFixture
{
protected:
    ~LiveWorkspaceFixture() override { m_stores.reset(); }

    // Makes the store again, with the workspace's stores around it on the fake server.
    Store::Workspace &makeWorkspace()
    {
        m_stores.reset();
        Store::AppStore &made = makeStore();
        m_stores = std::make_unique<TestWorkspace>(
            made, TestWorkspace::Parts{&appStoreClient, &cacheClient, nullptr, nullptr, defaults});
        return m_stores->workspace();
    }
    Store::Workspace &stores() { return m_stores->workspace(); }

    // Runs the event loop until done() holds (true) or thirty seconds pass (false). The limit only
    // ends a wait that would never succeed: a sanitized build on a busy machine needs well over five.
    static bool waitUntil(const std::function<bool()> &done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 30000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    // The enabled controls Tab reaches in the window, in focus-chain order.
    static QList<QWidget *> tabChain(QWidget *window)
    {
        QCoreApplication::sendPostedEvents();
        QList<QWidget *> chain;
        for (QWidget *widget = window->nextInFocusChain(); widget != window; widget = widget->nextInFocusChain()) {
            if (widget->isVisibleTo(window) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus))
                chain.append(widget);
        }
        return chain;
    }

private:
    std::unique_ptr<TestWorkspace> m_stores;
};

} // namespace Velmora::Views::Testing
