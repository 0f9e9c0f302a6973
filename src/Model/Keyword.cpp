/*
 * Keeps a keyword's stored fields, its rank history and the figures derived from them. A field's
 * signal and didChange() follow only when its value really differs. The history is read through
 * the ModelContext on first need; edits then change the list, tell the context, drop the cached
 * weekly change where it is affected, and emit snapshotsChanged() last. The folded text and the
 * collation place are caches as well, and each path that changes the text has to reset both.
 */
#include "Model/Keyword.h"

#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace Velmora::Model {

Keyword::Keyword(QObject *parent)
    : ModelObject(parent)
{
    m_data.dateAdded = QDateTime::currentDateTimeUtc();
}

Keyword::Keyword(const QString &text, const QString &countryCode, const QDateTime &dateAdded, QObject *parent)
    : ModelObject(parent)
{
    m_data.text = text;
    m_data.countryCode = countryCode;
    // The default argument is an invalid date, so leaving it out dates the keyword now, in UTC.
    m_data.dateAdded = dateAdded.isValid() ? dateAdded : QDateTime::currentDateTimeUtc();
}

Keyword::Keyword(const Data &data, QObject *parent)
    : ModelObject(parent)
    , m_data(data)
{
}

Keyword::~Keyword()
{
    // The app is told while this object can still be used as a Keyword, so that it can drop its
    // link before the pointer goes stale.
    if (m_app)
        m_app->detachKeyword(this);
}

void Keyword::setText(const QString &value)
{
    if (assign(m_data.text, value)) {
        // Both values are derived from the old text. They are reset before the signal, so that a
        // listener that asks for the folded text gets the new one.
        m_collationPlace = {};
        m_foldedKnown = false;
        emit textChanged();
        didChange();
    }
}

void Keyword::setNotes(const QString &value)
{
    if (assign(m_data.notes, value)) {
        emit notesChanged();
        didChange();
    }
}

void Keyword::setTags(const QStringList &value)
{
    if (assign(m_data.tags, value)) {
        emit tagsChanged();
        didChange();
    }
}

void Keyword::setCountryCode(const QString &value)
{
    if (assign(m_data.countryCode, value)) {
        emit countryCodeChanged();
        didChange();
    }
}

void Keyword::setDateAdded(const QDateTime &value)
{
    if (assign(m_data.dateAdded, value)) {
        emit dateAddedChanged();
        didChange();
    }
}

void Keyword::setCurrentPosition(int value)
{
    if (assign(m_data.currentPosition, value)) {
        emit currentPositionChanged();
        didChange();
    }
}

void Keyword::setCurrentPopularity(int value)
{
    if (assign(m_data.currentPopularity, value)) {
        emit currentPopularityChanged();
        didChange();
    }
}

void Keyword::setCurrentDemand(int value)
{
    if (assign(m_data.currentDemand, value)) {
        emit currentDemandChanged();
        didChange();
    }
}

void Keyword::setCurrentDifficulty(int value)
{
    if (assign(m_data.currentDifficulty, value)) {
        emit currentDifficultyChanged();
        didChange();
    }
}

void Keyword::setCurrentConfidence(int value)
{
    if (assign(m_data.currentConfidence, value)) {
        emit currentConfidenceChanged();
        didChange();
    }
}

void Keyword::setCurrentDemandSource(const QString &value)
{
    if (assign(m_data.currentDemandSource, value)) {
        emit currentDemandSourceChanged();
        didChange();
    }
}

void Keyword::setCurrentAdsImpressions(int value)
{
    if (assign(m_data.currentAdsImpressions, value)) {
        emit currentAdsImpressionsChanged();
        didChange();
    }
}

void Keyword::setRankedAppsTotal(int value)
{
    if (assign(m_data.rankedAppsTotal, value)) {
        emit rankedAppsTotalChanged();
        didChange();
    }
}

void Keyword::setRankedAppIcons(const QStringList &value)
{
    if (assign(m_data.rankedAppIcons, value)) {
        emit rankedAppIconsChanged();
        didChange();
    }
}

void Keyword::setLastUpdated(const std::optional<QDateTime> &value)
{
    if (assign(m_data.lastUpdated, value)) {
        emit lastUpdatedChanged();
        didChange();
    }
}

void Keyword::setData(const Data &data)
{
    // A copy is needed because the comparisons below run after m_data is replaced. Replacing
    // everything first means that a listener to one field's signal already sees the new values of
    // all the others.
    const Data old = m_data;
    if (old == data)
        return;
    m_data = data;
    if (!(old.text == data.text)) {
        m_collationPlace = {};
        m_foldedKnown = false;
        emit textChanged();
    }
    if (!(old.notes == data.notes))
        emit notesChanged();
    if (!(old.tags == data.tags))
        emit tagsChanged();
    if (!(old.countryCode == data.countryCode))
        emit countryCodeChanged();
    if (!(old.dateAdded == data.dateAdded))
        emit dateAddedChanged();
    if (!(old.currentPosition == data.currentPosition))
        emit currentPositionChanged();
    if (!(old.currentPopularity == data.currentPopularity))
        emit currentPopularityChanged();
    if (!(old.currentDemand == data.currentDemand))
        emit currentDemandChanged();
    if (!(old.currentDifficulty == data.currentDifficulty))
        emit currentDifficultyChanged();
    if (!(old.currentConfidence == data.currentConfidence))
        emit currentConfidenceChanged();
    if (!(old.currentDemandSource == data.currentDemandSource))
        emit currentDemandSourceChanged();
    if (!(old.currentAdsImpressions == data.currentAdsImpressions))
        emit currentAdsImpressionsChanged();
    if (!(old.rankedAppsTotal == data.rankedAppsTotal))
        emit rankedAppsTotalChanged();
    if (!(old.rankedAppIcons == data.rankedAppIcons))
        emit rankedAppIconsChanged();
    if (!(old.lastUpdated == data.lastUpdated))
        emit lastUpdatedChanged();
    // One notice covers the whole replacement, however many fields differ.
    didChange();
}

void Keyword::setApp(TrackedApp *app)
{
    // Nothing links to a deleted app: its rows are about to go.
    if (m_app == app || isDeleted() || (app && app->isDeleted()))
        return;
    // The old app lets go while m_app still names it, and the new one takes the keyword once m_app
    // names that one, so app() agrees with the call in progress on both sides.
    if (m_app)
        m_app->detachKeyword(this);
    m_app = app;
    if (m_app)
        m_app->attachKeyword(this);
    emit appChanged();
    didChange();
}

QList<RankSnapshot> Keyword::snapshots() const
{
    ensureHistory();
    return m_snapshots;
}

void Keyword::ensureHistory() const
{
    if (m_historyLoaded)
        return;
    // Reading the history fills in state behind a const getter, hence the cast. Without a context
    // there is nowhere to read from, so the points already held count as the whole history.
    if (ModelContext *context = modelContext())
        context->loadHistory(const_cast<Keyword *>(this));
    else
        m_historyLoaded = true;
}

void Keyword::historyDidChange()
{
    // The cached figure goes first, so that a context asking for weeklyChange() in response cannot
    // get the outdated one.
    m_weeklyChange.reset();
    if (ModelContext *context = modelContext())
        context->noteHistoryChanged(this);
}

// Two binary searches: the first finds where the points with an id end, the second looks for the
// id among those. With ids 3, 7, 9, 0, 0 the searched part is the first three; 7 gives index 1,
// while 8 lands on 9, does not match and gives -1. Points with id 0 cannot be addressed at all.
qsizetype Keyword::snapshotIndex(PersistentId id) const
{
    if (id <= 0)
        return -1;
    // Points in a context come first, in id order.
    const auto end = std::partition_point(m_snapshots.cbegin(), m_snapshots.cend(),
                                          [](const RankSnapshot &point) { return point.m_id > 0; });
    const auto found = std::lower_bound(m_snapshots.cbegin(), end, id,
                                        [](const RankSnapshot &point, PersistentId value) { return point.m_id < value; });
    return found != end && found->m_id == id ? found - m_snapshots.cbegin() : -1;
}

PersistentId Keyword::addSnapshot(const RankSnapshot::Data &data)
{
    // Nothing is added to a deleted keyword: its rows are about to go.
    if (isDeleted())
        return 0;
    // The new point joins the stored ones, so that none of them is missed once they are read.
    ensureHistory();
    // Outside a context the id is 0, which puts the point in the tail that snapshotIndex() leaves
    // out. Appending keeps the list in id order as long as the context hands out rising ids.
    ModelContext *context = modelContext();
    const PersistentId id = context ? context->addPoint(this) : 0;
    m_snapshots.append(RankSnapshot(data, id));
    historyDidChange();
    emit snapshotsChanged();
    return id;
}

bool Keyword::setSnapshotData(PersistentId id, const RankSnapshot::Data &data)
{
    ensureHistory();
    const qsizetype index = snapshotIndex(id);
    if (index < 0)
        return false;
    const RankSnapshot point(data, id);
    const RankSnapshot &old = m_snapshots.at(index);
    if (old == point)
        return true;
    // This must be worked out before the point is replaced, since `old` refers into the list. Only
    // date and position feed the weekly change, so an edit of other fields leaves the cached
    // figure valid.
    const bool moved = old.m_date != point.m_date || old.m_position != point.m_position;
    m_snapshots[index] = point;
    if (ModelContext *context = modelContext())
        context->changePoint(this, id);
    if (moved)
        historyDidChange();
    emit snapshotsChanged();
    return true;
}

bool Keyword::removeSnapshot(PersistentId id)
{
    ensureHistory();
    const qsizetype index = snapshotIndex(id);
    if (index < 0)
        return false;
    // Taking a point out leaves the order of the others intact, so snapshotIndex() keeps working
    // without a new sort.
    m_snapshots.remove(index);
    if (ModelContext *context = modelContext())
        context->removePoint(id);
    historyDidChange();
    emit snapshotsChanged();
    return true;
}

int Keyword::opportunity() const
{
    const int demand = m_data.currentDemand;
    const int difficulty = m_data.currentDifficulty;
    if (demand < 0 || difficulty < 0)
        return -1;
    // Capping difficulty at 100 keeps the root's argument from going negative; such a keyword
    // scores 0. Demand 50 with difficulty 30 leaves room 70, and the root of 3500 is about 59.16,
    // so the result is 59. Demand 0 gives 0, not the -1 of a missing figure.
    const double room = 100.0 - double(std::min(difficulty, 100));
    // std::lround rounds halves away from zero.
    return int(std::lround(std::sqrt(double(demand) * room)));
}

QList<RankSnapshot> Keyword::history() const
{
    // Measurements come in date order, so the list is usually the keyword's own, shared.
    QList<RankSnapshot> sorted = snapshots();
    const auto byDate = [](const RankSnapshot &a, const RankSnapshot &b) { return a.m_date < b.m_date; };
    // The check goes through const iterators because begin() on this non-const list would detach
    // it and copy the points even when they are in order already.
    if (!std::is_sorted(sorted.cbegin(), sorted.cend(), byDate))
        std::stable_sort(sorted.begin(), sorted.end(), byDate);
    return sorted;
}

std::optional<int> Keyword::weeklyChange() const
{
    // Sorting and every row repaint ask for it: it is worked out once per change of the history.
    if (!m_historyLoaded)
        return m_storedWeeklyChange;
    // The outer optional tells whether the figure was worked out, the inner one whether there is
    // any. A history without a weekly change is thus remembered too, instead of being sorted again
    // on each call.
    if (!m_weeklyChange) {
        QList<RankPoint> points;
        points.reserve(m_snapshots.size());
        for (const RankSnapshot &snapshot : std::as_const(m_snapshots))
            points.append(RankPoint{snapshot.date(), snapshot.position()});
        m_weeklyChange = weeklyChangeOf(std::move(points));
    }
    return *m_weeklyChange;
}

// Compares the latest ranked point with the newest one at least a week older, or with the oldest
// if none is that old. Positions 20, 15 and 8 on days 0, 3 and 10 compare day 10 with day 3 and
// give 15 - 8 = 7. Positions 12 and 9 on days 0 and 4 fall back to day 0 and give 3.
std::optional<int> Keyword::weeklyChangeOf(QList<RankPoint> points)
{
    // Unranked points must go first: a position of 0 would otherwise count as better than rank 1.
    points.removeIf([](const RankPoint &point) { return point.position < 1; });
    if (points.size() < 2)
        return std::nullopt;
    // The sort is stable, so of several points with the latest date the one added last is taken as
    // the latest.
    std::stable_sort(points.begin(), points.end(),
                     [](const RankPoint &a, const RankPoint &b) { return a.date < b.date; });
    const RankPoint &latest = points.last();
    const QDateTime weekBefore = latest.date.addSecs(-604800);
    const RankPoint *baseline = &points.first();
    // Searching from the newest end makes the first match the one closest to a full week before.
    for (qsizetype i = points.size() - 1; i >= 0; --i) {
        if (points[i].date <= weekBefore) {
            baseline = &points[i];
            break;
        }
    }
    // Equal dates here mean that all ranked points share one date, so there is no span to measure
    // a change over.
    if (baseline->date == latest.date)
        return std::nullopt;
    return baseline->position - latest.position;
}

std::optional<QString> Keyword::confidenceLabel() const
{
    switch (m_data.currentConfidence) {
    case 0:
        return QStringLiteral("Low");
    case 1:
        return QStringLiteral("Medium");
    case 2:
        return QStringLiteral("High");
    default:
        return std::nullopt;
    }
}

DemandSource Keyword::demandSource() const
{
    return demandSourceFromRawValue(m_data.currentDemandSource).value_or(DemandSource::competitionProxy);
}

QString Keyword::demandSourceCaption() const
{
    QString caption = QStringLiteral("Demand source: ") + demandSourceLabel(demandSource()) + QLatin1Char('.');
    // Without at least one impression the calibration sentence is left out. The count is written
    // in the default locale's style, for example 1,234 in US English.
    if (m_data.currentAdsImpressions >= 1) {
        caption += QStringLiteral(" Calibrated with ") + QLocale().toString(m_data.currentAdsImpressions)
            + QStringLiteral(" exact-term Apple Ads impressions from the last 30 days.");
    }
    return caption;
}

const QString &Keyword::foldedText() const
{
    // A flag marks the cache as filled because an empty m_foldedText is also the correct result
    // for an empty text.
    if (!m_foldedKnown) {
        m_foldedText = folded(m_data.text);
        m_foldedKnown = true;
    }
    return m_foldedText;
}

QString Keyword::folded(const QString &text)
{
    // Code point by code point, as a search without regard to case compares: the length stays, so a
    // folded needle is found in the folded text exactly where it matches.
    qsizetype i = 0;
    const qsizetype size = text.size();
    const QChar *units = text.constData();
    // A high surrogate followed by a low one is read as one code point of two units. A surrogate
    // without its partner passes as a single unit, so damaged text is still walked to its end
    // without reading past it.
    auto codePointAt = [&](qsizetype at, qsizetype *length) -> char32_t {
        if (units[at].isHighSurrogate() && at + 1 < size && units[at + 1].isLowSurrogate()) {
            *length = 2;
            return QChar::surrogateToUcs4(units[at], units[at + 1]);
        }
        *length = 1;
        return units[at].unicode();
    };
    // Most texts fold to themselves: those are shared rather than copied.
    for (; i < size;) {
        qsizetype length = 1;
        const char32_t c = codePointAt(i, &length);
        if (QChar::toCaseFolded(c) != c)
            break;
        i += length;
    }
    if (i == size)
        return text;
    QString result;
    result.reserve(size);
    // Everything before i is known to fold to itself and is copied in one go. For "iPhone" the
    // first loop stops at index 1, so "i" is copied and folding goes on from "P".
    result.append(QStringView(text).first(i));
    while (i < size) {
        qsizetype length = 1;
        const char32_t c = QChar::toCaseFolded(codePointAt(i, &length));
        // Folding works on whole code points, so one beyond the 16-bit range has to be split into
        // its two units again.
        if (QChar::requiresSurrogates(c)) {
            result.append(QChar(QChar::highSurrogate(c)));
            result.append(QChar(QChar::lowSurrogate(c)));
        } else {
            result.append(QChar(char16_t(c)));
        }
        i += length;
    }
    return result;
}

} // namespace Velmora::Model
