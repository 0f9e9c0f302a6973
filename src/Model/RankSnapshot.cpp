/*
 * Packs one dated keyword measurement into a small value and unpacks it again. Building from
 * stored fields clamps the scores and position to their narrow fields and swaps the demand-source
 * text for a one-byte place in a process-wide table; the readers widen the figures and look the
 * text up again. That table is the only shared state, and its mutex guards both of its containers.
 */
#include "Model/RankSnapshot.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>

namespace Velmora::Model {

static_assert(sizeof(RankSnapshot) == 32, "a history point is meant to stay 32 bytes");

namespace {

// The demand-source texts seen so far, in order of first sight; each point holds its text's place.
struct SourceTable
{
    // Not recursive, so code holding it must not call demandSource() or sourcePlace().
    QMutex mutex;
    // Maps place to text, while places maps back, so a text has to be entered in both together.
    QList<QString> texts{QStringLiteral("competitionProxy")};
    QHash<QString, quint8> places{{QStringLiteral("competitionProxy"), 0}};
};

SourceTable &sourceTable()
{
    static SourceTable table;
    return table;
}

// Clamps before the cast, which alone would wrap: 300 as qint8 becomes 127 instead of 44.
template<class Narrow>
Narrow narrowed(int value)
{
    return Narrow(std::clamp<int>(value, std::numeric_limits<Narrow>::min(), std::numeric_limits<Narrow>::max()));
}

} // namespace

RankSnapshot::RankSnapshot()
    : m_date(QDateTime::currentMSecsSinceEpoch())
{
}

RankSnapshot::RankSnapshot(PersistentId id, qint64 dateMSecs)
    : m_id(id)
    , m_date(dateMSecs)
{
}

// An invalid date becomes noDate, so date() returns an invalid one again.
RankSnapshot::RankSnapshot(const Data &data, PersistentId id)
    : m_id(id)
    , m_date(data.date.isValid() ? data.date.toMSecsSinceEpoch() : noDate)
    , m_rankedAppsTotal(data.rankedAppsTotal)
    , m_position(narrowed<qint16>(data.position))
    , m_popularity(narrowed<qint16>(data.popularity))
    , m_demand(narrowed<qint16>(data.demand))
    , m_difficulty(narrowed<qint16>(data.difficulty))
    , m_relevance(narrowed<qint8>(data.relevance))
    , m_confidence(narrowed<qint8>(data.confidence))
    , m_source(sourcePlace(data.demandSource))
{
}

// Takes a place already obtained from sourcePlace(), so building a point needs neither a text
// lookup nor the lock.
RankSnapshot RankSnapshot::fromStored(PersistentId id, qint64 dateMSecs, bool hasDate, int position, int popularity,
                                      int demand, int relevance, int confidence, quint8 source, int difficulty,
                                      int rankedAppsTotal)
{
    RankSnapshot point(id, hasDate ? dateMSecs : noDate);
    point.m_rankedAppsTotal = rankedAppsTotal;
    point.m_position = narrowed<qint16>(position);
    point.m_popularity = narrowed<qint16>(popularity);
    point.m_demand = narrowed<qint16>(demand);
    point.m_difficulty = narrowed<qint16>(difficulty);
    point.m_relevance = narrowed<qint8>(relevance);
    point.m_confidence = narrowed<qint8>(confidence);
    point.m_source = source;
    return point;
}

RankSnapshot::Data RankSnapshot::data() const
{
    Data data;
    data.date = date();
    data.position = m_position;
    data.popularity = m_popularity;
    data.demand = m_demand;
    data.relevance = m_relevance;
    data.confidence = m_confidence;
    data.demandSource = demandSource();
    data.difficulty = m_difficulty;
    data.rankedAppsTotal = m_rankedAppsTotal;
    return data;
}

QDateTime RankSnapshot::date() const
{
    if (m_date == noDate)
        return {};
    return QDateTime::fromMSecsSinceEpoch(m_date, Qt::UTC);
}

std::optional<qint64> RankSnapshot::dateMSecs() const
{
    if (m_date == noDate)
        return std::nullopt;
    return m_date;
}

// A place that is not in the table gives an empty string.
QString RankSnapshot::demandSource() const
{
    SourceTable &table = sourceTable();
    QMutexLocker lock(&table.mutex);
    return table.texts.value(m_source);
}

quint8 RankSnapshot::sourcePlace(const QString &text)
{
    SourceTable &table = sourceTable();
    QMutexLocker lock(&table.mutex);
    if (const auto found = table.places.constFind(text); found != table.places.cend())
        return *found;
    // Places run from 0 to 255. A 257th text gets 0 and is not entered, while texts already known
    // keep their places.
    if (table.texts.size() > std::numeric_limits<quint8>::max())
        return 0;
    // The size before the append is the index the text is about to take: with one text stored, the
    // next gets 1.
    const auto place = quint8(table.texts.size());
    table.texts.append(text);
    table.places.insert(text, place);
    return place;
}

quint8 RankSnapshot::sourcePlace(QByteArrayView utf8)
{
    return sourcePlace(QString::fromUtf8(utf8));
}

} // namespace Velmora::Model
