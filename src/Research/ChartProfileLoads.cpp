/*
 * Serves app profiles from the derived cache and starts a computation only when neither the cache
 * nor a running task can answer. loadProfile asks the cache first, then the table of running
 * tasks, and starts profileTask when the key is in neither. prefetchProfiles sends its apps down
 * the same path from a background coroutine, so a warm-up and a direct request for the same key
 * share one run. Code that resumes after a wait checks its QPointer before it touches the store's
 * members.
 */
#include "Research/ChartStore.h"
#include "Research/RankingScanCache.h"

#include "Services/DerivedCache.h"
#include "Store/AppStore.h"

#include <QLoggingCategory>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcCharts)

namespace Velmora::Research {

using Section = Services::DerivedCache::Section;

// One call of arg fills all three places in a single pass, so a percent sign in an inserted text
// is not read as a place marker. Track 42 in "us" gives "profile-deep|42|us" when deep.
QString ChartStore::profileKeyIn(qint64 trackId, bool deep, const QString &countryCode)
{
    return QStringLiteral("%1|%2|%3")
        .arg(deep ? QStringLiteral("profile-deep") : QStringLiteral("profile"), QString::number(trackId), countryCode);
}

QString ChartStore::profileKey(qint64 trackId, bool deep) const
{
    return profileKeyIn(trackId, deep, m_store.selectedCountry().code);
}

std::optional<ChartStore::Profile> ChartStore::freshProfile(const QString &key) const
{
    return decodeRanks(m_store.derivedCache().freshValue(Section::profiles, key, profileMaxAge));
}

// Only the plain key is tested: an app with just a deep profile kept still needs one.
bool ChartStore::needsProfile(const Model::AppStoreApp &app) const
{
    return !freshProfile(profileKey(app.trackId, false));
}

QCoro::Task<ChartStore::Profile> ChartStore::profileTask(QPointer<ChartStore> self, QString key, Model::AppStoreApp app,
                                                         bool deep, ProfileUpdate onUpdate, Support::FetchContext context)
{
    if (!self)
        co_return Profile{};
    auto computing = self->computeProfile(key, app, deep, std::move(onUpdate), context);
    co_return co_await computing;
}

QCoro::Task<ChartStore::Profile> ChartStore::loadProfile(Model::AppStoreApp app, bool force, bool deep,
                                                         ProfileUpdate onUpdate, Support::FetchContext context)
{
    const QString key = profileKey(app.trackId, deep);
    if (!force) {
        if (std::optional<Profile> kept = freshProfile(key))
            co_return *kept;
    }
    QPointer<ChartStore> self(this);
    // A forced load skips the cache above but still joins a run already under way for the key. The
    // joining caller's onUpdate and context are then left unused.
    Support::SharedTask<Profile> task = m_profileTasks.value(key);
    const bool joined = task.isValid();
    if (!joined) {
        task = Support::SharedTask<Profile>(profileTask(self, key, app, deep, std::move(onUpdate), context));
        // Entered before the wait below, so a call made while this one is suspended finds the run.
        m_profileTasks.insert(key, task);
    }
    Profile profile;
    // An exception from the run ends here: the caller gets an empty profile and the table entry is
    // still removed below.
    try {
        auto waiting = task.result();
        profile = co_await waiting;
    } catch (const std::exception &error) {
        qCWarning(lcCharts) << "A profile could not be built:" << error.what();
    }
    // Only the caller that started the run ends it, and only while the table still holds that run.
    if (!joined && self && m_profileTasks.value(key) == task)
        m_profileTasks.remove(key);
    co_return profile;
}

void ChartStore::prefetchProfiles(const QList<Model::AppStoreApp> &apps, int limit)
{
    if (m_warmupTask)
        m_warmupTask->cancel.cancel();
    QList<Model::AppStoreApp> due;
    // mid takes a length of -1 as everything up to the end, so a negative limit is raised to 0
    // first.
    for (const Model::AppStoreApp &app : apps.mid(0, std::max(limit, 0))) {
        if (needsProfile(app))
            due.append(app);
    }
    if (due.isEmpty())
        return;
    Support::CancelSource cancel;
    m_warmupTask = WarmupTask{cancel, Support::SharedTask<void>(warmProfiles(QPointer<ChartStore>(this), due, cancel.token()))};
}

void ChartStore::clearWarmupTask()
{
    if (m_warmupTask)
        m_warmupTask->cancel.cancel();
    m_warmupTask.reset();
}

QCoro::Task<> ChartStore::warmProfiles(QPointer<ChartStore> self, QList<Model::AppStoreApp> apps,
                                       Support::CancelToken cancel)
{
    // The profiles it starts are not cancelled with it: a profile begun is finished and kept.
    const Support::FetchContext background = Support::FetchContext{}.background();
    // Each load reads the selected country as it starts, so after a change of country the
    // remaining apps are profiled in the new one.
    for (const Model::AppStoreApp &app : std::as_const(apps)) {
        if (cancel.isCancelled())
            co_return;
        if (!self)
            continue;
        auto loading = self->loadProfile(app, false, false, {}, background);
        co_await loading;
    }
}

} // namespace Velmora::Research
