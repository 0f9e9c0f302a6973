#pragma once

#include "Model/Analytics.h"
#include "Model/AppKeywordRank.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Research {

// Where one app's ranking sweep stands: the terms looked up so far, those the app ranks for (best
// place first) and the best ones it does not rank for.
struct RankingScanState
{
    int checked = 0;
    // Terms to look up; before the look-ups begin, the app's tracked keywords in the storefront.
    int total = 0;
    QList<Model::AppKeywordRank> found;
    QList<Model::AppKeywordRank> missed;
    // Running, or waiting for its turn.
    bool isRunning = false;
    std::optional<QString> stage;
    // None: not finished since start-up. restoredFinish(): read back from the cache. Otherwise the
    // moment the run ended.
    std::optional<QDateTime> finishedAt;
    // The last run finished without a single search result.
    bool failed = false;

    bool operator==(const RankingScanState &) const = default;

    // The finish time of a result read back from the cache rather than swept since start-up.
    static QDateTime restoredFinish();
    bool isRestored() const { return finishedAt == restoredFinish(); }

    // A cached result: every found term counted as checked, finished in the distant past.
    static RankingScanState restored(QList<Model::AppKeywordRank> found, QList<Model::AppKeywordRank> missed);

    // "Checked 12 of 40"; while running with nothing counted yet, the stage, else
    // "Finding candidate terms".
    QString progressText() const;
};

// Found terms below this place count as deep.
inline constexpr int deepRankFrom = 41;

// The rating band of an app's rating count: "<1k", "1k-10k", "10k-100k", "100k+".
QString ratingBucket(qint64 ratingCount);

// The properties of the completion event of a sweep that looked up `terms` terms.
Model::AnalyticsProperties rankingScanEventProperties(int terms, const QList<Model::AppKeywordRank> &found,
                                                      const QList<Model::AppKeywordRank> &missed,
                                                      const QString &appName, qint64 ratingCount);

} // namespace Velmora::Research
