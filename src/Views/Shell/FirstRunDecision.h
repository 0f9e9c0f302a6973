#pragma once

#include "Views/Shell/WorkspaceSheet.h"

#include <optional>

namespace Velmora::Views {

// What the workspace frame offers a user when it comes on screen or an app gets selected:
// the guided setup, the tour, or nothing. Pure rules; the frame runs them.
class FirstRunDecision final
{
public:
    FirstRunDecision() = delete;

    enum class OnAppear { showGuidedSetup, offerTutorial };

    // Guided setup while onboarding was never finished and nothing is selected; else the tour offer.
    static OnAppear onAppear(bool onboardingCompleted, bool hasSelectedApp);
    // Whether to start the short wait before offering the tour.
    static bool shouldWaitForTutorial(bool tutorialSeen, bool showingTutorial, bool hasSelectedApp);
    // After the wait: the tour opens only if nothing else took the screen meanwhile.
    static bool shouldShowTutorialAfterWait(bool tutorialSeen, bool showingTutorial,
                                            std::optional<WorkspaceSheet> activeSheet);
};

} // namespace Velmora::Views
