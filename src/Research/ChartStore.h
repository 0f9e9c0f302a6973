#pragma once

#include "Model/AppStoreApp.h"
#include "Model/ChartFeed.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace Velmora::Services {
class AppStoreClient;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Research {

// The App Store top charts. Main thread.
class ChartStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChartStore)

public:
    // Entries asked of a chart feed.
    static constexpr int chartLength = 100;

    // Reads through the client, which must outlive the store.
    ChartStore(Store::AppStore &store, Services::AppStoreClient &appStore, QObject *parent = nullptr);

    // The apps of the feed's chart of the genre (0: all genres) in the storefront (none: the selected
    // one), in chart order: the public chart feed, its apps then looked up. `limit` is the least
    // number of apps a kept chart must hold to be reused, `force` skips kept charts; no chart is kept
    // yet, so both change nothing for now. Empty when the chart or the look-up fails. Never throws.
    QCoro::Task<QList<Model::AppStoreApp>> topChart(Model::ChartFeed feed, int genre, bool force = false, int limit = 0,
                                                    std::optional<QString> countryCode = std::nullopt);

    // `apps` ordered by the first place of their id in `ids`; apps not listed go last; stable.
    static QList<Model::AppStoreApp> inChartOrder(QList<Model::AppStoreApp> apps, const QList<qint64> &ids);

private:
    Store::AppStore &m_store;
    Services::AppStoreClient &m_appStore;
};

} // namespace Velmora::Research
