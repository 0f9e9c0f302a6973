#include "Model/RankSnapshot.h"

#include "Model/Keyword.h"

namespace Velmora::Model {

RankSnapshot::RankSnapshot(QObject *parent)
    : ModelObject(parent)
{
    m_data.date = QDateTime::currentDateTimeUtc();
}

RankSnapshot::RankSnapshot(const Data &data, QObject *parent)
    : ModelObject(parent)
    , m_data(data)
{
}

RankSnapshot::~RankSnapshot()
{
    if (m_keyword)
        m_keyword->detachSnapshot(this);
}

void RankSnapshot::setDate(const QDateTime &value)
{
    if (assign(m_data.date, value)) {
        if (m_keyword)
            m_keyword->historyDidChange();
        emit dateChanged();
        didChange();
    }
}

void RankSnapshot::setPosition(int value)
{
    if (assign(m_data.position, value)) {
        if (m_keyword)
            m_keyword->historyDidChange();
        emit positionChanged();
        didChange();
    }
}

void RankSnapshot::setPopularity(int value)
{
    if (assign(m_data.popularity, value)) {
        emit popularityChanged();
        didChange();
    }
}

void RankSnapshot::setDemand(int value)
{
    if (assign(m_data.demand, value)) {
        emit demandChanged();
        didChange();
    }
}

void RankSnapshot::setRelevance(int value)
{
    if (assign(m_data.relevance, value)) {
        emit relevanceChanged();
        didChange();
    }
}

void RankSnapshot::setConfidence(int value)
{
    if (assign(m_data.confidence, value)) {
        emit confidenceChanged();
        didChange();
    }
}

void RankSnapshot::setDemandSource(const QString &value)
{
    if (assign(m_data.demandSource, value)) {
        emit demandSourceChanged();
        didChange();
    }
}

void RankSnapshot::setDifficulty(int value)
{
    if (assign(m_data.difficulty, value)) {
        emit difficultyChanged();
        didChange();
    }
}

void RankSnapshot::setRankedAppsTotal(int value)
{
    if (assign(m_data.rankedAppsTotal, value)) {
        emit rankedAppsTotalChanged();
        didChange();
    }
}

void RankSnapshot::setData(const Data &data)
{
    const Data old = m_data;
    if (old == data)
        return;
    m_data = data;
    if (m_keyword && (old.date != data.date || old.position != data.position))
        m_keyword->historyDidChange();
    if (!(old.date == data.date))
        emit dateChanged();
    if (!(old.position == data.position))
        emit positionChanged();
    if (!(old.popularity == data.popularity))
        emit popularityChanged();
    if (!(old.demand == data.demand))
        emit demandChanged();
    if (!(old.relevance == data.relevance))
        emit relevanceChanged();
    if (!(old.confidence == data.confidence))
        emit confidenceChanged();
    if (!(old.demandSource == data.demandSource))
        emit demandSourceChanged();
    if (!(old.difficulty == data.difficulty))
        emit difficultyChanged();
    if (!(old.rankedAppsTotal == data.rankedAppsTotal))
        emit rankedAppsTotalChanged();
    didChange();
}

void RankSnapshot::setKeyword(Keyword *keyword)
{
    if (m_keyword == keyword || isDeleted() || (keyword && keyword->isDeleted()))
        return;
    if (m_keyword)
        m_keyword->detachSnapshot(this);
    m_keyword = keyword;
    if (m_keyword)
        m_keyword->attachSnapshot(this);
    emit keywordChanged();
    didChange();
}

} // namespace Velmora::Model
