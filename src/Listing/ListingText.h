#pragma once

#include "Model/AppStoreApp.h"
#include "Listing/ListingContext.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::Listing {

// Texts of the listing checks. Characters are counted as a reader sees them (grapheme clusters).

// Lower-case words that never count as terms (built once, on first use).
const QSet<QString> &listingStopWords();

// The text's significant words in order of appearance, repeats kept: lower-cased, every character
// that is neither a letter nor a number read as a space, words of at least 3 characters that are
// not stop words. "Photo-Editor: Pro Filters & FX" gives photo, editor, filters.
QStringList termSet(const QString &text);

// The pieces of an app name between ":", "-", "|", "–" and "—", empty ones dropped, not trimmed.
// The first piece is taken to be the brand.
QStringList splitNameSegments(const QString &name);

// The category terms that neither the name nor the subtitle carries, in the context's order.
QStringList missingCategoryTerms(const Model::AppStoreApp &app, const ListingContext &context);

// At most `limit` items as a short list: "alpha", "alpha and beta", "alpha, beta and gamma";
// `fallback` when there is none.
QString joinTermList(const QStringList &items, int limit, const QString &fallback);

// Whole days from `date` to `now`, truncated toward zero; none without a date.
std::optional<qint64> daysSince(const std::optional<QDateTime> &date, const QDateTime &now);

// The terms at least two of the names share (a name's brand, before its first separator, left
// out), most common first, equal counts in text order; at most 25.
QStringList categoryVocabulary(const QStringList &names);

} // namespace Velmora::Listing
