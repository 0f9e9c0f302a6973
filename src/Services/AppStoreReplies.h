#pragma once

#include "Model/AppStoreApp.h"
#include "Services/AppReview.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::Services {

// Readers of the App Store's replies. Each throws iTunesError (decoding) when
// the body is not the kind of reply it reads; an empty but well-formed reply
// gives an empty list.
namespace AppStoreReplies {

// "/search" and "/lookup": the records of "results", in reply order. Records
// of other kinds (a developer in a look-up) are passed over. Records past the
// first `describedRecords` (all when negative) are read without their long
// texts, `description` and `releaseNotes`, which stay empty: for a caller that
// keeps those texts of the leading records only.
QList<Model::AppStoreApp> parseSearchReply(const QByteArray &body, qsizetype describedRecords = -1);

// Review feed: "feed.entry" as an array or a single object; entries without a
// star rating (the app itself in older feeds) are passed over.
QList<AppReview> parseReviewFeed(const QByteArray &body);

// Top-chart feed: the ids of "feed.entry[].id.attributes.im:id", in chart order.
QList<qint64> parseChartFeed(const QByteArray &body);

// Autocomplete hints: a property list (or JSON) dictionary whose "hints" is an
// array of dictionaries with a "term"; the terms in reply order.
QStringList parseHintsReply(const QByteArray &body);

// Pages longer than this are searched only up to this many characters.
inline constexpr qsizetype maxSubtitleSearchLength = 8 * 1024 * 1024;

// The first "subtitle" JSON member of a product page, escapes resolved; none
// when the page holds none.
std::optional<QString> subtitleFromPage(const QString &html);

} // namespace AppStoreReplies
} // namespace Velmora::Services
