#pragma once

#include "Store/Workspace.h"
#include "Store/tests/StoreFixture.h"
#include "Views/Kit/testing/TestWorkspace.h"

#include <memory>

namespace Velmora::Views::Testing {

// The store tests' fixture, plus every store of the workspace around the AppStore it makes, for
// views that take the Workspace.
class StoreWorkspaceFixture : public Store::Testing::StoreFixture
{
protected:
    // Makes the store again (as the store tests do), with the workspace's stores around it.
    Store::AppStore &makeStore()
    {
        m_stores.reset();
        Store::AppStore &made = StoreFixture::makeStore();
        m_stores = std::make_unique<TestWorkspace>(made, TestWorkspace::Parts{nullptr, nullptr, nullptr, nullptr, defaults});
        return made;
    }
    Store::Workspace &makeWorkspace()
    {
        makeStore();
        return stores();
    }
    // The workspace around the store makeStore() made last.
    Store::Workspace &stores() { return m_stores->workspace(); }

private:
    std::unique_ptr<TestWorkspace> m_stores;
};

} // namespace Velmora::Views::Testing
