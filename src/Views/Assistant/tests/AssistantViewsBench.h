#pragma once

// The assistant views' test bench: the session's own bench (real workspace store, scripted tools
// and Apple Ads account, fake provider on 127.0.0.1) plus an Apple Ads connection store and the
// sources the panel reads.

#include "Assistant/tests/AgentSessionSupport.h"

#include "SearchAds/ASAStore.h"
#include "Views/Assistant/AgentPanel.h"
#include "Views/Kit/testing/TestWorkspace.h"

namespace Velmora::Views::Testing {

class AssistantViewsBench : public Assistant::Testing::SessionBench
{
protected:
    void SetUp() override
    {
        SessionBench::SetUp();
        SearchAds::ASAStoreEnvironment environment;
        environment.defaults = defaults();
        environment.environmentValue = [](const QString &) { return std::optional<QString>(); };
        asa = std::make_unique<SearchAds::ASAStore>(std::move(environment));
    }

    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        testWorkspace.reset();
        SessionBench::TearDown();
        asa.reset();
    }

    AgentPanelSources sources()
    {
        if (!testWorkspace)
            testWorkspace = std::make_unique<TestWorkspace>(*store, TestWorkspace::Parts{nullptr, nullptr, asa.get(),
                                                                                         nullptr, defaults()});
        return {testWorkspace->workspace(), defaults(), [this](const QString &name) {
                    const std::optional<Assistant::AgentTool> tool = tools.tool(name);
                    return tool && tool->kind == Assistant::AgentTool::Kind::ads;
                }};
    }

    std::unique_ptr<SearchAds::ASAStore> asa;
    std::unique_ptr<TestWorkspace> testWorkspace;
};

} // namespace Velmora::Views::Testing
