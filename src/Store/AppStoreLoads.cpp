#include "Store/AppStore.h"

#include "Support/CancelToken.h"

#include <QLoggingCategory>

namespace Velmora::Store {

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace {

QCoro::Task<> runLoad(QPointer<AppStore> store, std::function<QCoro::Task<>()> work,
                      std::function<void()> finished)
{
    try {
        co_await work();
    } catch (const Support::CancelledError &) {
        // Stopped on purpose (its store went, or the work was called off): nothing failed.
    } catch (const std::exception &error) {
        qCWarning(lcStore) << "A load failed:" << error.what();
    } catch (...) {
        qCWarning(lcStore) << "A load failed";
    }
    if (store)
        finished();
}

} // namespace

void AppStore::setMonetizationEstimates(KeywordEstimate downloads, KeywordEstimate revenue)
{
    m_environment.estimatedDownloads = std::move(downloads);
    m_environment.estimatedRevenue = std::move(revenue);
    noteMonetizationChanged();
}

QCoro::Task<> AppStore::sharedLoad(QString key, std::function<QCoro::Task<>()> work)
{
    if (const auto running = m_inFlightLoads.constFind(key); running != m_inFlightLoads.constEnd()) {
        const Support::SharedTask<void> task = *running;
        co_await task.result();
        co_return;
    }
    QPointer<AppStore> self(this);
    Support::SharedTask<void> task(runLoad(self, std::move(work), [self, key] {
        // The run leaves the table when it ends, so a later call runs anew.
        self->m_inFlightLoads.remove(key);
    }));
    // Work that finished without suspending has nothing to share.
    if (!task.isFinished())
        m_inFlightLoads.insert(key, task);
    co_await task.result();
}

} // namespace Velmora::Store
