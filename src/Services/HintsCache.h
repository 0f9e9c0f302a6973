#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <list>
#include <memory>
#include <optional>

namespace Velmora::Services {

// Memo of App Store autocomplete replies per storefront id and normalised text.
// Holds successful replies only (an empty list included) and forgets the least
// recently used entry beyond its capacity. Main thread only.
class HintsCache final
{
public:
    static constexpr int defaultCapacity = 5000;

    explicit HintsCache(int capacity = defaultCapacity);
    HintsCache(const HintsCache &) = delete;
    HintsCache &operator=(const HintsCache &) = delete;

    // The stored hints, marking the entry as recently used.
    std::optional<QStringList> value(qint64 storefrontId, const QString &text);
    void insert(qint64 storefrontId, const QString &text, const QStringList &hints);

    int size() const { return static_cast<int>(m_entries.size()); }
    int capacity() const { return m_capacity; }

    // The memo shared by every client of the process.
    static std::shared_ptr<HintsCache> shared();

private:
    struct Entry {
        QString key;
        QStringList hints;
    };
    static QString keyOf(qint64 storefrontId, const QString &text);

    int m_capacity;
    std::list<Entry> m_entries; // most recently used first
    QHash<QString, std::list<Entry>::iterator> m_index;
};

} // namespace Velmora::Services
