#pragma once

#include "Services/DerivedCache.h"
#include "Store/AppStore.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace Velmora::Store {

// The signal half of KeyedTable (a template cannot declare signals itself).
class KeyedTableSignals : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyedTableSignals)

public:
    using QObject::QObject;

signals:
    // The entry of `key` or whether it is loading changed.
    void changed(const QString &key);
};

// One per-key table of a feature store: the results by key (an app key, a term key…), the keys loading
// now, the load keys tried once since start-up, and optionally the section of the derived cache that
// keeps the results between runs with the age below which an entry counts as fresh. Every change is
// announced once, by changed(key). Main thread only.
//
// A load (load()) marks "<kind>|<key>" attempted, runs once per key and force flag at a time through
// the store's sharedLoad, returns at once while the key is loading, and unless forced takes an entry
// held in memory or fresh in the cache instead of computing it.
template<typename T>
class KeyedTable final : public KeyedTableSignals
{
public:
    struct CacheSection
    {
        Services::DerivedCache::Section section;
        double maxAge = 0; // seconds; an entry exactly this old is stale
        std::function<T(const QJsonValue &)> decode; // throws on a value it cannot read
        std::function<QJsonValue(const T &)> encode; // empty: the table only reads the section
    };

    KeyedTable(AppStore &store, QString kind, std::optional<CacheSection> cache = std::nullopt,
               QObject *parent = nullptr)
        : KeyedTableSignals(parent), m_store(store), m_kind(std::move(kind)), m_cache(std::move(cache))
    {
    }

    QString kind() const { return m_kind; }
    const QHash<QString, T> &byKey() const { return m_byKey; }
    // The table's own entry.
    std::optional<T> value(const QString &key) const
    {
        if (const auto it = m_byKey.constFind(key); it != m_byKey.constEnd())
            return *it;
        return std::nullopt;
    }
    // The table's own entry, else the cache's while fresh.
    std::optional<T> cachedValue(const QString &key) const
    {
        if (auto own = value(key))
            return own;
        return freshFromCache(key);
    }
    // Sets the entry; a value equal to the one held changes nothing. With `persist` and an encoder the
    // cache section gets it too, dated now.
    void set(const QString &key, const T &value, bool persist = false)
    {
        if (persist && m_cache && m_cache->encode) {
            m_store.derivedCache().setEntry(m_cache->section, key, m_cache->encode(value));
            m_store.derivedCache().scheduleSave();
        }
        if (const auto it = m_byKey.constFind(key); it != m_byKey.constEnd() && *it == value)
            return;
        m_byKey.insert(key, value);
        emit changed(key);
    }
    // Forgets the entry, in the cache section too, and its attempt, so the next load computes it anew.
    void reset(const QString &key)
    {
        bool removed = m_byKey.remove(key) > 0;
        if (m_cache && m_store.derivedCache().removeEntry(m_cache->section, key))
            m_store.derivedCache().scheduleSave();
        m_attemptedLoadKeys.remove(attemptKey(key));
        if (removed)
            emit changed(key);
    }

    const QSet<QString> &loadingKeys() const { return m_loadingKeys; }
    bool isLoading(const QString &key) const { return m_loadingKeys.contains(key); }
    void clearLoadingKey(const QString &key)
    {
        if (m_loadingKeys.remove(key))
            emit changed(key);
    }
    // For a load with an entry of its own (rather than load()): marks the load tried and the key
    // loading, announcing the latter.
    void markAttempted(const QString &key) { m_attemptedLoadKeys.insert(attemptKey(key)); }
    void markLoading(const QString &key)
    {
        if (!m_loadingKeys.contains(key)) {
            m_loadingKeys.insert(key);
            emit changed(key);
        }
    }
    const QSet<QString> &attemptedLoadKeys() const { return m_attemptedLoadKeys; }
    QString attemptKey(const QString &key) const { return m_kind + QLatin1Char('|') + key; }
    bool wasAttempted(const QString &key) const { return m_attemptedLoadKeys.contains(attemptKey(key)); }
    // Whether a view should still show the key as coming: no entry, and loading or never tried.
    bool isDue(const QString &key) const
    {
        return !m_byKey.contains(key) && (isLoading(key) || !wasAttempted(key));
    }

    // The load entry (see the class comment). `compute` gives the result or none (nothing is stored);
    // a result is kept in the table and, with an encoder, in the cache. Never throws.
    QCoro::Task<> load(QString key, bool force, std::function<QCoro::Task<std::optional<T>>()> compute)
    {
        m_attemptedLoadKeys.insert(attemptKey(key));
        const QString shared = attemptKey(key) + (force ? QStringLiteral("|true") : QStringLiteral("|false"));
        QPointer<KeyedTableSignals> self(this);
        auto body = [this, self, key, force, compute = std::move(compute)]() -> QCoro::Task<> {
            if (!self || isLoading(key))
                co_return;
            if (!force) {
                if (m_byKey.contains(key))
                    co_return;
                if (auto fresh = freshFromCache(key)) {
                    set(key, *fresh);
                    co_return;
                }
            }
            m_loadingKeys.insert(key);
            emit changed(key);
            std::optional<T> result;
            try {
                auto computing = compute();
                result = co_await computing;
            } catch (...) {
                if (self)
                    clearLoadingKey(key);
                throw;
            }
            if (!self)
                co_return;
            if (result)
                set(key, *result, true);
            clearLoadingKey(key);
        };
        auto running = m_store.sharedLoad(shared, std::move(body));
        co_await running;
    }

private:
    std::optional<T> freshFromCache(const QString &key) const
    {
        if (!m_cache || !m_cache->decode)
            return std::nullopt;
        return m_store.derivedCache().template freshDecoded<T>(m_cache->section, key, m_cache->maxAge,
                                                                m_cache->decode);
    }

    AppStore &m_store;
    const QString m_kind;
    const std::optional<CacheSection> m_cache;
    QHash<QString, T> m_byKey;
    QSet<QString> m_loadingKeys;
    QSet<QString> m_attemptedLoadKeys;
};

} // namespace Velmora::Store
