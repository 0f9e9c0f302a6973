/*
 * Implements a stored listing score as an observable object around one Data value. The
 * constructors fill that value without emitting signals, while later changes go through the
 * single-field setters or through setData(). Both ways emit the signals of the affected fields
 * first and then call didChange(). Fields are independent: nothing here recomputes a score, band
 * or component from another field.
 */
#include "Model/AppRatingSnapshot.h"

namespace Velmora::Model {

// Data leaves its date invalid, so the current UTC time is put in here.
AppRatingSnapshot::AppRatingSnapshot(QObject *parent)
    : ModelObject(parent)
{
    m_data.date = QDateTime::currentDateTimeUtc();
}

// Delegates first, which stamps the current time, and then overwrites that with the reading's own
// date, even when the reading's date is invalid.
AppRatingSnapshot::AppRatingSnapshot(const AppRatingReading &reading, QObject *parent)
    : AppRatingSnapshot(parent)
{
    m_data.appId = reading.appId;
    m_data.countryCode = reading.countryCode;
    m_data.date = reading.date;
    m_data.score = reading.score;
    // Set explicitly because the initial value in Data is 1.
    m_data.modelVersion = 2;
    m_data.audience = reading.audience;
    m_data.standing = reading.standing;
    m_data.momentum = reading.momentum;
    m_data.quality = reading.quality;
    m_data.band = reading.band;
    m_data.ratingCount = reading.ratingCount;
    m_data.bestChartRank = reading.bestChartRank;
    m_data.ratingsPerDay = reading.ratingsPerDay;
    m_data.checksPassing = reading.checksPassing;
    m_data.checksAssessed = reading.checksAssessed;
}

// Takes the values exactly as given: no current date is filled in and modelVersion is not raised,
// so saved records come back unchanged.
AppRatingSnapshot::AppRatingSnapshot(const Data &data, QObject *parent)
    : ModelObject(parent)
    , m_data(data)
{
}

AppRatingSnapshot::~AppRatingSnapshot() = default;

// The match is exact and case-sensitive. "reach" and "listing" are stored fields but not answered
// here, so they give 0, which a caller cannot tell from a real score of 0.
int AppRatingSnapshot::componentScore(const QString &component) const
{
    if (component == QLatin1String("audience"))
        return m_data.audience;
    if (component == QLatin1String("standing"))
        return m_data.standing;
    if (component == QLatin1String("momentum"))
        return m_data.momentum;
    if (component == QLatin1String("quality"))
        return m_data.quality;
    return 0;
}

// This setter and the ones below share one pattern: when assign() returns true, the field's own
// signal goes out and then didChange() follows. A new stored field needs the same pair here and a
// matching comparison in setData().
void AppRatingSnapshot::setAppId(qint64 value)
{
    if (assign(m_data.appId, value)) {
        emit appIdChanged();
        didChange();
    }
}

void AppRatingSnapshot::setCountryCode(const QString &value)
{
    if (assign(m_data.countryCode, value)) {
        emit countryCodeChanged();
        didChange();
    }
}

void AppRatingSnapshot::setDate(const QDateTime &value)
{
    if (assign(m_data.date, value)) {
        emit dateChanged();
        didChange();
    }
}

// Changes only the total; the components and the band keep their values, so a caller replacing a
// whole result is better served by setData().
void AppRatingSnapshot::setScore(int value)
{
    if (assign(m_data.score, value)) {
        emit scoreChanged();
        didChange();
    }
}

void AppRatingSnapshot::setModelVersion(int value)
{
    if (assign(m_data.modelVersion, value)) {
        emit modelVersionChanged();
        didChange();
    }
}

void AppRatingSnapshot::setAudience(int value)
{
    if (assign(m_data.audience, value)) {
        emit audienceChanged();
        didChange();
    }
}

void AppRatingSnapshot::setStanding(int value)
{
    if (assign(m_data.standing, value)) {
        emit standingChanged();
        didChange();
    }
}

void AppRatingSnapshot::setMomentum(int value)
{
    if (assign(m_data.momentum, value)) {
        emit momentumChanged();
        didChange();
    }
}

void AppRatingSnapshot::setQuality(int value)
{
    if (assign(m_data.quality, value)) {
        emit qualityChanged();
        didChange();
    }
}

// Neither this field nor listing is filled from an AppRatingReading, so they stay 0 unless set
// here or through Data.
void AppRatingSnapshot::setReach(int value)
{
    if (assign(m_data.reach, value)) {
        emit reachChanged();
        didChange();
    }
}

void AppRatingSnapshot::setListing(int value)
{
    if (assign(m_data.listing, value)) {
        emit listingChanged();
        didChange();
    }
}

void AppRatingSnapshot::setRatingCount(int value)
{
    if (assign(m_data.ratingCount, value)) {
        emit ratingCountChanged();
        didChange();
    }
}

void AppRatingSnapshot::setBestChartRank(int value)
{
    if (assign(m_data.bestChartRank, value)) {
        emit bestChartRankChanged();
        didChange();
    }
}

void AppRatingSnapshot::setBand(const QString &value)
{
    if (assign(m_data.band, value)) {
        emit bandChanged();
        didChange();
    }
}

void AppRatingSnapshot::setRatingsPerDay(double value)
{
    if (assign(m_data.ratingsPerDay, value)) {
        emit ratingsPerDayChanged();
        didChange();
    }
}

void AppRatingSnapshot::setChecksPassing(int value)
{
    if (assign(m_data.checksPassing, value)) {
        emit checksPassingChanged();
        didChange();
    }
}

void AppRatingSnapshot::setChecksAssessed(int value)
{
    if (assign(m_data.checksAssessed, value)) {
        emit checksAssessedChanged();
        didChange();
    }
}

void AppRatingSnapshot::setData(const Data &data)
{
    // The copy is needed because the comparisons below run after m_data has been overwritten.
    const Data old = m_data;
    if (old == data)
        return;
    // All fields are replaced before the first signal, so a slot reacting to one change already
    // reads the new values of the others. Going from score 40 to 55 with a new band emits
    // scoreChanged() and bandChanged(), then didChange() once, where two setters would call it
    // twice.
    m_data = data;
    if (!(old.appId == data.appId))
        emit appIdChanged();
    if (!(old.countryCode == data.countryCode))
        emit countryCodeChanged();
    // QDateTime equality compares moments, so the same instant expressed in another time zone
    // emits nothing.
    if (!(old.date == data.date))
        emit dateChanged();
    if (!(old.score == data.score))
        emit scoreChanged();
    if (!(old.modelVersion == data.modelVersion))
        emit modelVersionChanged();
    if (!(old.audience == data.audience))
        emit audienceChanged();
    if (!(old.standing == data.standing))
        emit standingChanged();
    if (!(old.momentum == data.momentum))
        emit momentumChanged();
    if (!(old.quality == data.quality))
        emit qualityChanged();
    if (!(old.reach == data.reach))
        emit reachChanged();
    if (!(old.listing == data.listing))
        emit listingChanged();
    if (!(old.ratingCount == data.ratingCount))
        emit ratingCountChanged();
    if (!(old.bestChartRank == data.bestChartRank))
        emit bestChartRankChanged();
    if (!(old.band == data.band))
        emit bandChanged();
    // NaN never equals itself, so data holding a NaN here passes the early return and signals
    // again each time it is set.
    if (!(old.ratingsPerDay == data.ratingsPerDay))
        emit ratingsPerDayChanged();
    if (!(old.checksPassing == data.checksPassing))
        emit checksPassingChanged();
    if (!(old.checksAssessed == data.checksAssessed))
        emit checksAssessedChanged();
    didChange();
}

} // namespace Velmora::Model
