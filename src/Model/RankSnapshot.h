#pragma once

#include "Model/ModelObject.h"

#include <QDateTime>
#include <QString>

namespace Velmora::Model {

class Keyword;

// One dated measurement of a keyword. A position below 1 means the app did not
// rank; figures below 0 mean "no figure".
class RankSnapshot final : public ModelObject
{
    Q_OBJECT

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

    explicit RankSnapshot(QObject *parent = nullptr);
    explicit RankSnapshot(const Data &data, QObject *parent = nullptr);
    ~RankSnapshot() override;

    const Data &data() const { return m_data; }
    // Replaces every stored field; emits the signal of each field that differs.
    void setData(const Data &data);

    QDateTime date() const { return m_data.date; }
    int position() const { return m_data.position; }
    int popularity() const { return m_data.popularity; }
    int demand() const { return m_data.demand; }
    int relevance() const { return m_data.relevance; }
    int confidence() const { return m_data.confidence; }
    QString demandSource() const { return m_data.demandSource; }
    int difficulty() const { return m_data.difficulty; }
    int rankedAppsTotal() const { return m_data.rankedAppsTotal; }

    void setDate(const QDateTime &value);
    void setPosition(int value);
    void setPopularity(int value);
    void setDemand(int value);
    void setRelevance(int value);
    void setConfidence(int value);
    void setDemandSource(const QString &value);
    void setDifficulty(int value);
    void setRankedAppsTotal(int value);

    Keyword *keyword() const { return m_keyword; }
    // A deleted keyword is not linked to.
    void setKeyword(Keyword *keyword);

signals:
    void dateChanged();
    void positionChanged();
    void popularityChanged();
    void demandChanged();
    void relevanceChanged();
    void confidenceChanged();
    void demandSourceChanged();
    void difficultyChanged();
    void rankedAppsTotalChanged();
    void keywordChanged();

private:
    friend class Keyword;
    friend class ModelContext;

    Data m_data;
    Keyword *m_keyword = nullptr;
};

} // namespace Velmora::Model
