#pragma once

#include "Store/KeyedTable.h"

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <optional>

namespace Velmora::Model {
class TrackedApp;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Research {

// The "Your Space" analyses of the tracked apps, one per app and storefront: the store's own, else
// the one kept in the derived cache while younger than 7 days. Main thread only.
class SpaceStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpaceStore)

public:
    explicit SpaceStore(Store::AppStore &store, QObject *parent = nullptr);
    ~SpaceStore() override;

    // "space|" + the app's id + "|" + the code of the app's storefront.
    QString spaceKey(const Model::TrackedApp &app) const;
    // The app's last space analysis.
    std::optional<QJsonValue> space(const Model::TrackedApp &app) const;
    const QHash<QString, QJsonValue> &spaceByKey() const { return m_spaces.byKey(); }
    void setSpaceAnalysis(const QString &key, const QJsonValue &analysis);

signals:
    // The analysis under the key changed.
    void spaceChanged(const QString &key);

private:
    Store::AppStore &m_store;
    Store::KeyedTable<QJsonValue> m_spaces;
};

} // namespace Velmora::Research
