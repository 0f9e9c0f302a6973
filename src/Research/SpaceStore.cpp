#include "Research/SpaceStore.h"

#include "Model/TrackedApp.h"
#include "Services/DerivedCache.h"
#include "Store/AppStore.h"

namespace Velmora::Research {

namespace {

Store::KeyedTable<QJsonValue>::CacheSection spaceSection()
{
    const auto same = [](const QJsonValue &value) { return value; };
    return {Services::DerivedCache::Section::space, Services::DerivedCache::spaceMaxAge, same, same};
}

} // namespace

SpaceStore::SpaceStore(Store::AppStore &store, QObject *parent)
    : QObject(parent), m_store(store), m_spaces(store, QStringLiteral("space"), spaceSection())
{
    connect(&m_spaces, &Store::KeyedTableSignals::changed, this, &SpaceStore::spaceChanged);
}

SpaceStore::~SpaceStore() = default;

QString SpaceStore::spaceKey(const Model::TrackedApp &app) const
{
    return QStringLiteral("space|") + QString::number(app.trackId()) + QLatin1Char('|') + m_store.country(app).code;
}

std::optional<QJsonValue> SpaceStore::space(const Model::TrackedApp &app) const
{
    return m_spaces.cachedValue(spaceKey(app));
}

void SpaceStore::setSpaceAnalysis(const QString &key, const QJsonValue &analysis)
{
    m_spaces.set(key, analysis);
}

} // namespace Velmora::Research
