// What the ranking screen derives from a sweep's state on every drawing: which display fills the
// main area, the header's texts and the footer's progress.

#include "Views/Rankings/RankingForView.h"

#include "Model/Keyword.h"
#include "Model/TrackedApp.h"

#include <QSet>

namespace Velmora::Views {

// Gaps count as results too: a sweep with nothing found but one missed term still shows the list
// instead of the nothing-found display.
bool RankingForView::hasResults(const Research::RankingScanState &state)
{
    return !state.found.isEmpty() || !state.missed.isEmpty();
}

// The order of the tests decides. Results win over running and failed, so a sweep that has already
// found terms keeps its list on screen while it goes on or after it fails.
RankingForView::MainArea RankingForView::mainArea(const Research::RankingScanState &state)
{
    if (hasResults(state))
        return MainArea::results;
    if (state.isRunning)
        return MainArea::scanning;
    if (state.failed)
        return MainArea::failed;
    // Reached only with no results, not running and not failed, so a finish time here means the
    // sweep came up empty.
    if (state.finishedAt)
        return MainArea::nothingFound;
    // Before any sweep: the list with only its column titles.
    return MainArea::results;
}

QList<Model::AppKeywordRank> RankingForView::untrackedFound(const Research::RankingScanState &state,
                                                            const Model::TrackedApp &app, const QString &countryCode)
{
    QSet<QString> tracked;
    for (const Model::Keyword *keyword : app.keywords()) {
        if (keyword->countryCode() == countryCode)
            tracked.insert(keyword->text());
    }
    QList<Model::AppKeywordRank> untracked;
    for (const Model::AppKeywordRank &rank : state.found) {
        if (!tracked.contains(rank.term))
            untracked.append(rank);
    }
    return untracked;
}

std::optional<QString> RankingForView::queueText(int place)
{
    // Places count from 1, so anything lower means not waiting. Place 3 gives "Waiting, 2 ahead".
    if (place < 1)
        return std::nullopt;
    if (place == 1)
        return tr("Next in line");
    return tr("Waiting, %1 ahead").arg(place - 1);
}

QString RankingForView::titleText(const QString &appName)
{
    return tr("Terms %1 already ranks for").arg(appName);
}

QString RankingForView::subtitleText(const Research::RankingScanState &state, const QString &storefrontName,
                                     int untrackedCount)
{
    if (state.isRunning)
        return tr("Sweeping candidate terms in %1. Results appear as they are confirmed.").arg(storefrontName);
    // Also covers a stopped or failed state that carries no finish time.
    if (!state.finishedAt)
        return tr("Preparing");
    // Twelve found, five untracked and three missed read "12 terms in X · 5 not tracked yet · 3
    // gaps"; the gaps part is dropped at zero.
    const qsizetype found = state.found.size();
    QString text = QString::number(found) + QLatin1Char(' ') + (found == 1 ? tr("term") : tr("terms"))
                   + tr(" in ") + storefrontName + QStringLiteral(" · ") + QString::number(untrackedCount)
                   + tr(" not tracked yet");
    if (!state.missed.isEmpty())
        text += QStringLiteral(" · ") + QString::number(state.missed.size()) + tr(" gaps");
    return text;
}

QString RankingForView::statusText(const Research::RankingScanState &state, const std::optional<QString> &queued)
{
    return queued ? *queued : state.progressText();
}

double RankingForView::footerProgress(const Research::RankingScanState &state)
{
    // The test avoids dividing by zero, and the casts keep the fraction: 30 of 120 gives 0.25,
    // where integers would give 0.
    return state.total < 1 ? 0.0 : double(state.checked) / double(state.total);
}

QString RankingForView::nothingFoundMessage(const QString &appName, qint64 trackId)
{
    if (trackId < 1)
        return tr("Test apps are not in the App Store, so there is nothing live to rank. Add a real app to use this.");
    return tr("None of the terms checked place %1 in the top results. That is normal for a new listing: add the terms "
              "you want to win and track them from here.")
        .arg(appName);
}

QString RankingForView::failedTitle()
{
    return tr("Could not finish the scan");
}

QString RankingForView::failedMessage()
{
    return tr("The App Store did not return results. It limits how often it can be queried, so wait a minute and "
              "rescan.");
}

} // namespace Velmora::Views
