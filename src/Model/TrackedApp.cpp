/*
 * Holds one app's stored fields and the list of its keywords, and announces changes to both.
 * Fields change one at a time through their setters or all together through setData; either way
 * the field's own signal goes out first and didChange() follows. The keyword list holds plain
 * pointers that attachKeyword and detachKeyword maintain, and the destructor clears the back
 * pointer of those still in it. appRecord copies the descriptive fields out into an AppStoreApp.
 */
#include "Model/TrackedApp.h"

#include "Model/AppStoreApp.h"
#include "Model/IdOrder.h"
#include "Model/Keyword.h"

#include <algorithm>

namespace Velmora::Model {

TrackedApp::TrackedApp(QObject *parent)
    : ModelObject(parent)
{
    // A new app is stamped with the current time in UTC; the constructor taking Data keeps the
    // date it is given.
    m_data.dateAdded = QDateTime::currentDateTimeUtc();
}

TrackedApp::TrackedApp(qint64 trackId, const QString &name, QObject *parent)
    : TrackedApp(parent)
{
    m_data.trackId = trackId;
    m_data.name = name;
}

TrackedApp::TrackedApp(const Data &data, QObject *parent)
    : ModelObject(parent)
    , m_data(data)
{
}

// A keyword that outlives its app would otherwise keep a dangling m_app. The pointer is cleared
// directly, without a signal. Every pointer in the list must still be valid here, so a keyword has
// to leave the list before it is destroyed.
TrackedApp::~TrackedApp()
{
    for (Keyword *keyword : std::as_const(m_keywords))
        keyword->m_app = nullptr;
}

// The setters share this pattern: the result of assign() decides whether anything is announced,
// and the property's signal comes before didChange(), so directly connected slots have run by
// then.
void TrackedApp::setTrackId(qint64 value)
{
    if (assign(m_data.trackId, value)) {
        emit trackIdChanged();
        didChange();
    }
}

void TrackedApp::setName(const QString &value)
{
    if (assign(m_data.name, value)) {
        emit nameChanged();
        didChange();
    }
}

void TrackedApp::setSellerName(const QString &value)
{
    if (assign(m_data.sellerName, value)) {
        emit sellerNameChanged();
        didChange();
    }
}

void TrackedApp::setBundleId(const QString &value)
{
    if (assign(m_data.bundleId, value)) {
        emit bundleIdChanged();
        didChange();
    }
}

void TrackedApp::setGenre(const QString &value)
{
    if (assign(m_data.genre, value)) {
        emit genreChanged();
        didChange();
    }
}

void TrackedApp::setIconURL(const QString &value)
{
    if (assign(m_data.iconURL, value)) {
        emit iconURLChanged();
        didChange();
    }
}

void TrackedApp::setRatingCount(int value)
{
    if (assign(m_data.ratingCount, value)) {
        emit ratingCountChanged();
        didChange();
    }
}

void TrackedApp::setAverageRating(double value)
{
    if (assign(m_data.averageRating, value)) {
        emit averageRatingChanged();
        didChange();
    }
}

void TrackedApp::setFormattedPrice(const QString &value)
{
    if (assign(m_data.formattedPrice, value)) {
        emit formattedPriceChanged();
        didChange();
    }
}

void TrackedApp::setAppDescription(const QString &value)
{
    if (assign(m_data.appDescription, value)) {
        emit appDescriptionChanged();
        didChange();
    }
}

void TrackedApp::setIsTest(bool value)
{
    if (assign(m_data.isTest, value)) {
        emit isTestChanged();
        didChange();
    }
}

void TrackedApp::setDeviceLabel(const QString &value)
{
    if (assign(m_data.deviceLabel, value)) {
        emit deviceLabelChanged();
        didChange();
    }
}

void TrackedApp::setCountryCode(const QString &value)
{
    if (assign(m_data.countryCode, value)) {
        emit countryCodeChanged();
        didChange();
    }
}

void TrackedApp::setCountryOverride(const std::optional<QString> &value)
{
    if (assign(m_data.countryOverride, value)) {
        emit countryOverrideChanged();
        didChange();
    }
}

void TrackedApp::setDateAdded(const QDateTime &value)
{
    if (assign(m_data.dateAdded, value)) {
        emit dateAddedChanged();
        didChange();
    }
}

void TrackedApp::setSortIndex(int value)
{
    if (assign(m_data.sortIndex, value)) {
        emit sortIndexChanged();
        didChange();
    }
}

// Replaces the whole record before the first signal, so a slot sees all new values together, and
// calls didChange() once where separate setters would call it for each changed field. A field
// added to Data needs its own comparison here, or its change reaches didChange() without a
// property signal.
void TrackedApp::setData(const Data &data)
{
    // A copy, because m_data is overwritten before the fields are compared.
    const Data old = m_data;
    if (old == data)
        return;
    m_data = data;
    if (!(old.trackId == data.trackId))
        emit trackIdChanged();
    if (!(old.name == data.name))
        emit nameChanged();
    if (!(old.sellerName == data.sellerName))
        emit sellerNameChanged();
    if (!(old.bundleId == data.bundleId))
        emit bundleIdChanged();
    if (!(old.genre == data.genre))
        emit genreChanged();
    if (!(old.iconURL == data.iconURL))
        emit iconURLChanged();
    if (!(old.ratingCount == data.ratingCount))
        emit ratingCountChanged();
    if (!(old.averageRating == data.averageRating))
        emit averageRatingChanged();
    if (!(old.formattedPrice == data.formattedPrice))
        emit formattedPriceChanged();
    if (!(old.appDescription == data.appDescription))
        emit appDescriptionChanged();
    if (!(old.isTest == data.isTest))
        emit isTestChanged();
    if (!(old.deviceLabel == data.deviceLabel))
        emit deviceLabelChanged();
    if (!(old.countryCode == data.countryCode))
        emit countryCodeChanged();
    // No override and an empty text as override count as different values, so switching between
    // them is announced.
    if (!(old.countryOverride == data.countryOverride))
        emit countryOverrideChanged();
    if (!(old.dateAdded == data.dateAdded))
        emit dateAddedChanged();
    if (!(old.sortIndex == data.sortIndex))
        emit sortIndexChanged();
    didChange();
}

// A keyword already in the list is ignored without a signal. Only the list changes here; the
// keyword's m_app is not set.
void TrackedApp::attachKeyword(Keyword *keyword)
{
    if (m_keywords.contains(keyword))
        return;
    insertInIdOrder(m_keywords, keyword);
    emit keywordsChanged();
}

// Removing a keyword that is not in the list emits nothing, and the keyword's m_app is left as it
// is.
void TrackedApp::detachKeyword(Keyword *keyword)
{
    if (m_keywords.removeAll(keyword) > 0)
        emit keywordsChanged();
}

// Reorders the list without emitting keywordsChanged().
void TrackedApp::sortKeywords()
{
    restoreIdOrder(m_keywords);
}

// Fields such as countryCode, sortIndex and dateAdded are not carried over, so the record alone
// cannot rebuild the tracked app.
AppStoreApp TrackedApp::appRecord() const
{
    AppStoreApp app;
    app.trackId = m_data.trackId;
    app.trackName = m_data.name;
    app.sellerName = m_data.sellerName;
    app.bundleId = m_data.bundleId;
    app.primaryGenreName = m_data.genre;
    // An empty genre must not become a list holding one empty string. A genre of "Games" fills
    // primaryGenreName and also gives a list of just "Games".
    if (!m_data.genre.isEmpty())
        app.genres = QStringList{m_data.genre};
    app.description = m_data.appDescription;
    app.formattedPrice = m_data.formattedPrice;
    app.userRatingCount = m_data.ratingCount;
    app.averageUserRating = m_data.averageRating;
    // Only one icon address is stored; it serves for both sizes.
    app.artworkUrl100 = m_data.iconURL;
    if (!m_data.iconURL.isEmpty())
        app.artworkUrl512 = m_data.iconURL;
    return app;
}

} // namespace Velmora::Model
