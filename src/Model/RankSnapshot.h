#pragma once

#include "Model/ModelObject.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <limits>
#include <optional>

namespace Velmora::Model {

// One dated measurement of a keyword, as a plain value: a keyword holds its history as one array of
// these, in insertion (id) order (Keyword::snapshots). A position below 1 means the app did not rank;
// figures below 0 mean "no figure".
//
// A point takes 32 bytes: years of history for a large workspace stay small once read. The date is
// kept as milliseconds, the demand source as a place in a table of the texts seen so far (shared by
// every point), and each figure in the width its range needs: scores, confidence and position in 8 or
// 16 bits. A stored figure beyond its width (never written by Velmora) reads as the nearest one it holds.
class RankSnapshot final
{
public:
    // Stored fields, as one value so they can be read, written and compared whole.
    struct Data
    {
        QDateTime date;
        int position = 0;
        int popularity = -1;
        int demand = -1;
        int relevance = -1;
        int confidence = -1;
        QString demandSource = QStringLiteral("competitionProxy");
        int difficulty = -1;
        int rankedAppsTotal = 0;

        bool operator==(const Data &) const = default;
    };

    // A point of no measurement yet (no date, no figures).
    RankSnapshot();
    // `id` is the point's persistent identifier; 0 for a point not in a context yet.
    explicit RankSnapshot(const Data &data, PersistentId id = 0);

    PersistentId persistentId() const { return m_id; }
    Data data() const;

    QDateTime date() const;
    int position() const { return m_position; }
    int popularity() const { return m_popularity; }
    int demand() const { return m_demand; }
    int relevance() const { return m_relevance; }
    int confidence() const { return m_confidence; }
    QString demandSource() const;
    int difficulty() const { return m_difficulty; }
    int rankedAppsTotal() const { return m_rankedAppsTotal; }

    bool operator==(const RankSnapshot &) const = default;

    // The place of a demand-source text in the shared table, entered on first sight. Thread-safe. The
    // table holds 256 texts; past that a new text is taken as "competitionProxy", as every reader
    // takes a source it does not know.
    static quint8 sourcePlace(const QString &text);
    static quint8 sourcePlace(QByteArrayView utf8);
    // Builds a point from figures read as they are stored, the source already placed.
    static RankSnapshot fromStored(PersistentId id, qint64 dateMSecs, bool hasDate, int position, int popularity,
                                   int demand, int relevance, int confidence, quint8 source, int difficulty,
                                   int rankedAppsTotal);
    // The stored date in milliseconds since 1970 UTC; none for a point without a date.
    std::optional<qint64> dateMSecs() const;

private:
    friend class Keyword;
    friend class ModelContext;

    static constexpr qint64 noDate = std::numeric_limits<qint64>::min();
    RankSnapshot(PersistentId id, qint64 dateMSecs);

    PersistentId m_id = 0;
    qint64 m_date = noDate;
    qint32 m_rankedAppsTotal = 0;
    qint16 m_position = 0;
    qint16 m_popularity = -1;
    qint16 m_demand = -1;
    qint16 m_difficulty = -1;
    qint8 m_relevance = -1;
    qint8 m_confidence = -1;
    quint8 m_source = 0; // 0 is "competitionProxy"
    quint8 m_reserved = 0;
};

} // namespace Velmora::Model

Q_DECLARE_TYPEINFO(Velmora::Model::RankSnapshot, Q_RELOCATABLE_TYPE);
