/*
 * Turns sweep results into what is shown and reported: a state rebuilt from cached lists, a
 * progress line and the properties of the completion event. A restored state is told apart by a
 * fixed finish time rather than by a flag.
 */
#include "Research/RankingScanState.h"

namespace Velmora::Research {

QDateTime RankingScanState::restoredFinish()
{
    // Far before any real finish, so comparing with it is enough to recognise a restored state.
    static const QDateTime distantPast(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return distantPast;
}

RankingScanState RankingScanState::restored(QList<Model::AppKeywordRank> found, QList<Model::AppKeywordRank> missed)
{
    RankingScanState state;
    // The counts are read before the lists are moved from; 12 found terms show as 12 of 12.
    state.checked = int(found.size());
    state.total = int(found.size());
    state.found = std::move(found);
    state.missed = std::move(missed);
    state.finishedAt = restoredFinish();
    return state;
}

QString RankingScanState::progressText() const
{
    // A running sweep with total 0 shows its stage; with 5 tracked keywords it shows "Checked 0 of
    // 5" from the start.
    if (!isRunning || total != 0)
        return QStringLiteral("Checked %1 of %2").arg(checked).arg(total);
    return stage.value_or(QStringLiteral("Finding candidate terms"));
}

QString ratingBucket(qint64 ratingCount)
{
    // Each upper bound is exclusive: 999 gives "<1k", 1000 gives "1k-10k".
    if (ratingCount < 1000)
        return QStringLiteral("<1k");
    if (ratingCount < 10000)
        return QStringLiteral("1k-10k");
    if (ratingCount < 100000)
        return QStringLiteral("10k-100k");
    return QStringLiteral("100k+");
}

Model::AnalyticsProperties rankingScanEventProperties(int terms, const QList<Model::AppKeywordRank> &found,
                                                      const QList<Model::AppKeywordRank> &missed,
                                                      const QString &appName, qint64 ratingCount)
{
    const QString name = appName.toLower();
    qint64 offTitle = 0;
    qint64 deep = 0;
    for (const Model::AppKeywordRank &entry : found) {
        offTitle += name.contains(entry.term.toLower()) ? 0 : 1;
        // Place 41 counts as deep, 40 does not.
        deep += entry.position >= deepRankFrom ? 1 : 0;
    }
    return Model::AnalyticsProperties{{QStringLiteral("terms"), qint64(terms)},
                                      {QStringLiteral("found"), qint64(found.size())},
                                      {QStringLiteral("found_offtitle"), offTitle},
                                      {QStringLiteral("found_deep"), deep},
                                      {QStringLiteral("rating_bucket"), ratingBucket(ratingCount)},
                                      {QStringLiteral("gaps"), qint64(missed.size())}};
}

} // namespace Velmora::Research
