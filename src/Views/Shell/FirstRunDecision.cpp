/*
 * Plain boolean rules with no state kept between calls, so the check after the wait depends only
 * on the values passed at that moment.
 */
#include "Views/Shell/FirstRunDecision.h"

namespace Velmora::Views {

FirstRunDecision::OnAppear FirstRunDecision::onAppear(bool onboardingCompleted, bool hasSelectedApp)
{
    // A selected app is enough to skip the guided setup, even with onboarding unfinished.
    return !onboardingCompleted && !hasSelectedApp ? OnAppear::showGuidedSetup : OnAppear::offerTutorial;
}

bool FirstRunDecision::shouldWaitForTutorial(bool tutorialSeen, bool showingTutorial, bool hasSelectedApp)
{
    return !tutorialSeen && !showingTutorial && hasSelectedApp;
}

bool FirstRunDecision::shouldShowTutorialAfterWait(bool tutorialSeen, bool showingTutorial,
                                                   std::optional<WorkspaceSheet> activeSheet)
{
    return !tutorialSeen && !showingTutorial && !activeSheet.has_value();
}

} // namespace Velmora::Views
