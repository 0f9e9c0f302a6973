#pragma once

#include "ScriptedGaps.h"
#include "Views/Rankings/tests/RankingsViewFixture.h"

#include "Research/CompetitorStore.h"

#include <memory>

namespace Velmora::Views::Testing {

// The workspace stores on the fake App Store, with the competitor store's gap look-ups scripted.
class ScriptedGapsFixture : public RankingsViewFixture
{
protected:
    void SetUp() override
    {
        RankingsViewFixture::SetUp();
        scriptedCompetitors = std::make_unique<Research::CompetitorStore>(*store, gaps.sources());
        scripted = withCompetitors(RankingsViewFixture::workspace(), *scriptedCompetitors);
    }

    void TearDown() override
    {
        // Releases every look-up still waiting, so no verification is left suspended.
        gaps.releaseAll();
        scripted.reset();
        scriptedCompetitors.reset();
        RankingsViewFixture::TearDown();
    }

    Store::Workspace &gapWorkspace() { return *scripted; }

    ScriptedGaps gaps;
    std::unique_ptr<Research::CompetitorStore> scriptedCompetitors;
    std::unique_ptr<Store::Workspace> scripted;
};

} // namespace Velmora::Views::Testing
