#pragma once

#include "Services/AppReview.h"
#include "Services/FeatureRequest.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace Velmora::Research {

using Services::AppReview;
using Services::FeatureRequest;

// The phrases that make a review sentence a request, and those that make it a complaint, in the
// order they are tried (lower case, matched as plain substrings of the lower-cased sentence).
const QStringList &requestPhrases();
const QStringList &complaintPhrases();

// Mined sentences shorter than this many user-perceived characters are dropped; longer than
// `maxMinedLength` they are cut to `cutMinedLength` and an ellipsis.
inline constexpr int minMinedLength = 25;
inline constexpr int maxMinedLength = 180;
inline constexpr int cutMinedLength = 177;

// The text without spaces, tabs and other Unicode space separators at either end (line breaks stay).
QString trimmedHorizontally(const QString &text);

// The text cut at every ".", "!", "?" and line feed, each piece trimmed of horizontal white space,
// empty pieces dropped.
QStringList splitSentences(const QString &text);

// The requests in the reviews' texts (titles are not read): at most one per sentence, in review
// and sentence order, in the reviewer's own case.
QList<FeatureRequest> featureRequests(const QList<AppReview> &reviews, const QString &appName);
// The same for complaints, from the reviews rated 3 stars or fewer.
QList<FeatureRequest> complaints(const QList<AppReview> &reviews, const QString &appName);

// The newest requests first (equal dates keep their order), one per text compared without case,
// at most `limit`.
QList<FeatureRequest> topRequests(const QList<FeatureRequest> &requests, int limit);

// A JSON array of stored requests. Throws Support::JsonDecodeError naming the element that does not
// read.
QList<FeatureRequest> decodeFeatureRequests(const QJsonArray &array);

// One app's mined reviews.
struct MinedReviews
{
    qint64 appId = 0;
    double velocity = 0; // reviews per day
    QList<FeatureRequest> requests;

    bool operator==(const MinedReviews &) const = default;

    // Reviews per day: the number of reviews over the days between the oldest and the newest dated
    // review, counting at least one day; 0 without reviews. An undated review counts in the number,
    // not in the span.
    static double velocityOf(const QList<AppReview> &reviews);
};

} // namespace Velmora::Research
