/*
 * Keeps track of the keywords whose measurement failed and turns them into counts and a message.
 * Failures are held by persistent id with a running number that tells which came last. An entry
 * can outlast its keyword, so counts and messages first resolve each id through failedKeyword()
 * and ignore those without a live keyword and app.
 */
#include "Store/AppStore.h"

#include "Model/Keyword.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"

#include <algorithm>

namespace Velmora::Store {

void AppStore::markMeasurementFailed(Model::PersistentId id, MeasurementFailure failure)
{
    // A repeated failure replaces the earlier entry and takes a new, higher number, so it becomes
    // the latest again and the keyword still counts once.
    m_failedMeasurements.insert(id, FailedMeasurement{failure, ++m_failureCount});
    emit measurementFailuresChanged();
}

void AppStore::clearMeasurementFailed(Model::PersistentId id)
{
    if (m_failedMeasurements.remove(id))
        emit measurementFailuresChanged();
}

// Returns the keyword behind an id only if it and its app still exist. A null app accepts keywords
// of any app.
Model::Keyword *AppStore::failedKeyword(Model::PersistentId id, const Model::TrackedApp *app) const
{
    auto *keyword = m_modelContext.object<Model::Keyword>(id);
    if (!keyword || keyword->isDeleted() || !keyword->app() || keyword->app()->isDeleted())
        return nullptr;
    return !app || keyword->app() == app ? keyword : nullptr;
}

bool AppStore::isMeasurementFailed(const Model::Keyword &keyword) const
{
    return m_failedMeasurements.contains(keyword.persistentId());
}

std::optional<MeasurementFailure> AppStore::measurementFailure(const Model::Keyword &keyword) const
{
    const auto found = m_failedMeasurements.constFind(keyword.persistentId());
    if (found == m_failedMeasurements.cend())
        return std::nullopt;
    return found->failure;
}

int AppStore::failedKeywordCount(const Model::TrackedApp *app) const
{
    int count = 0;
    for (auto it = m_failedMeasurements.cbegin(); it != m_failedMeasurements.cend(); ++it) {
        if (failedKeyword(it.key(), app))
            ++count;
    }
    return count;
}

std::optional<QString> AppStore::measurementFailureMessage(const Model::TrackedApp *app) const
{
    int count = 0;
    std::optional<FailedMeasurement> latest;
    for (auto it = m_failedMeasurements.cbegin(); it != m_failedMeasurements.cend(); ++it) {
        if (!failedKeyword(it.key(), app))
            continue;
        ++count;
        // The running number decides, not the position in the container: failures numbered 4, 7
        // and 5 give a count of 3 and the reason of number 7.
        if (!latest || it->order > latest->order)
            latest = *it;
    }
    if (!latest)
        return std::nullopt;
    // The latest failure names the reason: it is what the App Store is doing now.
    return measurementFailureSentence(count, latest->failure);
}

bool AppStore::hasUnmeasuredOrFailedKeywords() const
{
    // Asked first, as a single failure settles the answer without fetching the keywords. The test
    // below looks only at isMeasured() and does not consult the recorded failures.
    if (failedKeywordCount() > 0)
        return true;
    const QList<Model::Keyword *> keywords = m_modelContext.fetchAllKeywords();
    return std::any_of(keywords.cbegin(), keywords.cend(), [](const Model::Keyword *keyword) {
        return !keyword->isDeleted() && keyword->app() && !keyword->app()->isDeleted() && !keyword->isMeasured();
    });
}

} // namespace Velmora::Store
