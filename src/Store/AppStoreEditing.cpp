/*
 * Adds, tags and deletes the workspace's tracked apps and keywords. An edit changes objects in the
 * model context, calls save() and reports the outcome through its return value, while insertions
 * that could not be saved are deleted again. Typed text is split into phrases, keywordAddition()
 * sorts these into new, tracked and too long without changing anything, and addKeywordPhrases()
 * inserts the new ones and can start their measurement. A new app is selected and announced only
 * once it has been saved. BulkEdit holds back the announcements of the visible list, so that a
 * loop over many objects leads to one.
 */
#include "Store/AppStore.h"

#include "Model/Keyword.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Services/TermText.h"
#include "Store/KeywordListText.h"
#include "Store/ListOrders.h"
#include "Support/Clock.h"

#include <QLoggingCategory>
#include <algorithm>
#include <limits>
#include <utility>

namespace Velmora::Store {

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace {

// Unlike QString::trimmed(), this leaves line breaks and other white space in place: "\t My App
// \n" becomes "My App \n", because the scan from the end stops at the line break. Text of nothing
// but spaces and tabs gives an empty string: the first loop runs begin up to end, so the second
// has nothing left to do.
QString trimmedOfSpacesAndTabs(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto horizontal = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && horizontal(text.at(begin)))
        ++begin;
    while (end > begin && horizontal(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Takes objects inserted by an operation whose save failed out of the context again, so the
// operation leaves nothing half-done behind its reported failure.
template<class T>
void rollBackInserted(Model::ModelContext &context, const QList<T *> &objects)
{
    for (T *object : objects)
        context.deleteObject(object);
}

} // namespace

// Scope guard around a group of model changes. While at least one is alive the store's depth is
// above zero, and the visible list is announced when the last one goes. It keeps a reference, so
// it must not outlive the store.
class AppStore::BulkEdit
{
public:
    explicit BulkEdit(AppStore &store)
        : m_store(store)
    {
        ++m_store.m_bulkEditDepth;
    }
    ~BulkEdit()
    {
        // The depth is tested first, so an inner guard leaves the changed flag alone for the
        // outermost one. With two nested guards the depth goes from 2 to 1 without a signal, then
        // from 1 to 0, where the flag is read and reset in one step. If nothing was flagged,
        // nothing is published.
        if (--m_store.m_bulkEditDepth == 0 && std::exchange(m_store.m_bulkEditChanged, false))
            m_store.publishVisibleInputs();
    }
    Q_DISABLE_COPY_MOVE(BulkEdit)

private:
    AppStore &m_store;
};

AppStore::KeywordAddition AppStore::keywordAddition(const QString &text, const Model::TrackedApp *app) const
{
    return keywordAddition(parseKeywordList(text), app);
}

// Sorts phrases for one app without touching the model, so it can also serve as a preview of an
// addition. With a null or deleted app nothing counts as tracked, and each phrase within the
// length limit is new.
AppStore::KeywordAddition AppStore::keywordAddition(const QStringList &given, const Model::TrackedApp *app) const
{
    KeywordAddition addition;
    QSet<QString> tracked;
    if (app && !app->isDeleted()) {
        const QString code = country(*app).code;
        const QList<Model::Keyword *> existing = app->keywords();
        // Texts stored before runs of spaces were collapsed still count as the phrase they spell.
        for (const Model::Keyword *keyword : existing) {
            // A phrase is tracked per storefront: the same text held for another country does not
            // block it here.
            if (keyword->countryCode() == code)
                tracked.insert(normalizedKeywordPhrase(keyword->text()));
        }
    }
    const QStringList phrases = normalizedKeywordPhrases(given);
    for (const QString &phrase : phrases) {
        // Length is tested before the tracked set, so a phrase that is both too long and already
        // tracked is reported as too long. A phrase of exactly maxKeywordPhraseLength characters
        // is accepted.
        if (Services::termCharacterCount(phrase) > maxKeywordPhraseLength)
            addition.tooLong.append(phrase);
        else if (tracked.contains(phrase))
            ++addition.alreadyTracked;
        else
            addition.newPhrases.append(phrase);
    }
    if (addition.tooLong.size() == 1) {
        // Only the first 40 characters are quoted, which keeps the message short however long the
        // pasted phrase was.
        const QString shown = Services::termPrefix(addition.tooLong.first(), 40) + QStringLiteral("…");
        addition.refusal = tr("“%1” is longer than %2 characters and is left out: no App Store search term is that "
                              "long.")
                               .arg(shown)
                               .arg(maxKeywordPhraseLength);
    } else if (addition.tooLong.size() > 1) {
        addition.refusal = tr("%1 phrases are longer than %2 characters and are left out: no App Store search term "
                              "is that long.")
                               .arg(addition.tooLong.size())
                               .arg(maxKeywordPhraseLength);
    }
    return addition;
}

int AppStore::addKeywords(const QString &text, Model::TrackedApp *app, bool measure,
                          const QList<Model::AppKeywordRank> &knownRanks)
{
    return addKeywordPhrases(parseKeywordList(text), app, measure, knownRanks);
}

// Returns the number of keywords inserted and saved. Zero stands for a missing or deleted app, for
// nothing new among the phrases and for a failed save alike; keywordAddition() gives the details.
int AppStore::addKeywordPhrases(const QStringList &given, Model::TrackedApp *app, bool measure,
                                const QList<Model::AppKeywordRank> &knownRanks)
{
    if (!app || app->isDeleted())
        return 0;
    const KeywordAddition addition = keywordAddition(given, app);
    if (!addition.tooLong.isEmpty())
        qCInfo(lcStore) << "Phrases over" << maxKeywordPhraseLength << "characters were not added:" << addition.tooLong.size();
    if (addition.newPhrases.isEmpty())
        return 0;

    // This is the same storefront that keywordAddition() compared against, so the check for
    // tracked phrases holds for the keywords inserted below.
    const QString code = country(*app).code;
    const QHash<QString, Model::AppKeywordRank> known = termTable(knownRanks);
    // Read once, so that all keywords of one addition carry the same date.
    const QDateTime now = m_environment.clock->now();

    QList<Model::Keyword *> inserted;
    // Lives until the function returns, so the list is announced after the save, or after the
    // rollback when the save fails, and not for each inserted keyword.
    BulkEdit bulk(*this);
    for (const QString &phrase : addition.newPhrases) {
        auto *keyword = m_modelContext.insert(std::make_unique<Model::Keyword>(phrase, code, now));
        keyword->setApp(app);
        if (const auto it = known.constFind(phrase); it != known.constEnd()) {
            // A known rank gives the term's figures; the position is the other app's, not ours.
            keyword->setCurrentPopularity(it->popularity);
            keyword->setCurrentDifficulty(it->difficulty);
            // The total is optional; when it is absent the new keyword keeps its initial value
            // instead of being given a zero.
            if (it->total)
                keyword->setRankedAppsTotal(*it->total);
            keyword->setRankedAppIcons(it->topIcons);
        }
        inserted.append(keyword);
    }
    if (inserted.isEmpty())
        return 0;
    if (!save()) {
        rollBackInserted(m_modelContext, inserted);
        return 0;
    }
    capture(QStringLiteral("keywords_added"), {{QStringLiteral("count"), qint64(inserted.size())}});
    // Measuring starts only after the save, so no measurement is begun for keywords that a
    // rollback has removed. beginRefresh() gets the ids before loadAppleAdsSignals() starts, so
    // the batch is already registered when results arrive.
    if (measure) {
        QList<Model::PersistentId> ids;
        for (const Model::Keyword *keyword : std::as_const(inserted))
            ids.append(keyword->persistentId());
        beginRefresh(ids);
        // Runs on its own; the batch bookkeeping takes the keywords out of the progress.
        auto measuring = loadAppleAdsSignals(inserted, Support::FetchContext::forUser("AppStore.addKeywords"));
    }
    return int(inserted.size());
}

// Deletes the keywords and takes their ids out of the selection, leaving the rest of the selection
// as it was. Null entries are skipped. The result is that of the save; a failure does not bring
// the keywords back here.
bool AppStore::deleteKeywords(const QList<Model::Keyword *> &keywords)
{
    // Works on a copy, so that selectionChanged is emitted at most once, by the setter below.
    QSet<Model::PersistentId> selection = m_selectedKeywordIDs;
    {
        BulkEdit bulk(*this);
        for (Model::Keyword *keyword : keywords) {
            if (!keyword)
                continue;
            selection.remove(keyword->persistentId());
            m_modelContext.deleteObject(keyword);
        }
    }
    setSelectedKeywordIDs(selection);
    return save();
}

bool AppStore::addTag(const QString &tag, const QList<Model::Keyword *> &keywords)
{
    const QString trimmed = tag.trimmed();
    // A blank tag counts as success: there is nothing to do, and neither a save nor a signal
    // follows.
    if (trimmed.isEmpty())
        return true;
    // Each keyword announces its change once, when every keyword carries the tag and all is saved.
    Model::ModelContext::ChangeBatch batch(m_modelContext);
    for (Model::Keyword *keyword : keywords) {
        if (!keyword || keyword->isDeleted())
            continue;
        QStringList tags = keyword->tags();
        // Keywords that already carry the tag are not written again, so adding a tag twice leaves
        // a single entry.
        if (!tags.contains(trimmed)) {
            tags.append(trimmed);
            keyword->setTags(tags);
        }
    }
    const bool saved = save();
    publishVisibleInputs();
    return saved;
}

// The tag is matched exactly as given, without the trimming that addTag() does. Keywords without
// it are not written.
bool AppStore::removeTag(const QString &tag, const QList<Model::Keyword *> &keywords)
{
    Model::ModelContext::ChangeBatch batch(m_modelContext);
    for (Model::Keyword *keyword : keywords) {
        if (!keyword || keyword->isDeleted())
            continue;
        QStringList tags = keyword->tags();
        if (tags.removeAll(tag) > 0)
            keyword->setTags(tags);
    }
    // A filter on a tag that no keyword carries would leave the list empty, so it is lifted once
    // the last carrier is gone. Only the selected app's keywords in the selected country count, as
    // these are what the list shows. If three of them carry the tag and two lose it, the filter
    // stays.
    if (m_activeTagFilter == tag) {
        bool stillCarried = false;
        if (m_selectedApp) {
            const QList<Model::Keyword *> own = m_selectedApp->keywords();
            stillCarried = std::any_of(own.begin(), own.end(), [&](const Model::Keyword *keyword) {
                return keyword->countryCode() == m_selectedCountry.code && keyword->tags().contains(tag);
            });
        }
        if (!stillCarried)
            setActiveTagFilter(std::nullopt);
    }
    const bool saved = save();
    publishVisibleInputs();
    return saved;
}

// Adds an app from a store record, or selects and returns the one already tracked under the same
// track id; in that case the storefront argument has no effect. A null result means a malformed
// storefront code or a failed save.
Model::TrackedApp *AppStore::insertApp(const Model::AppStoreApp &record, const std::optional<Model::Country> &storefront)
{
    if (Model::TrackedApp *existing = trackedApp(record.trackId)) {
        setSelectedApp(existing);
        return existing;
    }
    if (storefront && !Model::Country::isWellFormedCode(storefront->code)) {
        qCWarning(lcStore) << "Refused to add an app with a storefront code that is not two letters";
        return nullptr;
    }

    Model::TrackedApp::Data data;
    data.trackId = record.trackId;
    data.name = record.trackName;
    data.sellerName = record.sellerName;
    data.bundleId = record.bundleId;
    data.genre = record.primaryGenreName;
    data.iconURL = record.artworkUrl512 && !record.artworkUrl512->isEmpty() ? *record.artworkUrl512 : record.artworkUrl100;
    // The record counts in 64 bits and the model in int, so the value is limited before the cast:
    // 3,000,000,000 becomes 2,147,483,647 and a negative count becomes 0.
    data.ratingCount = int(std::clamp<qint64>(record.userRatingCount, 0, std::numeric_limits<int>::max()));
    data.averageRating = record.averageUserRating;
    data.formattedPrice = record.formattedPrice;
    data.appDescription = record.description;
    data.isTest = false;
    data.deviceLabel = QStringLiteral("iPhone");
    // The override is set only for a storefront the caller named. Otherwise the app takes the
    // currently selected country and has no override.
    if (storefront) {
        data.countryCode = storefront->code;
        data.countryOverride = storefront->code;
    } else {
        data.countryCode = m_selectedCountry.code;
    }
    data.dateAdded = m_environment.clock->now();
    // Counted before the insertion, so the new app is not included: with three apps present it
    // gets index 3.
    data.sortIndex = m_modelContext.appCount();

    auto *app = m_modelContext.insert(std::make_unique<Model::TrackedApp>(data));
    if (!save()) {
        rollBackInserted(m_modelContext, QList<Model::TrackedApp *>{app});
        return nullptr;
    }
    setSelectedApp(app);
    capture(QStringLiteral("app_added"), {{QStringLiteral("genre"), record.primaryGenreName}});
    emit appInserted(app);
    return app;
}

// Returns true for a null or already deleted app, as there is nothing left to delete. Otherwise
// appDeleted is emitted whatever the save returned, and the return value carries the failure.
bool AppStore::deleteApp(Model::TrackedApp *app)
{
    if (!app || app->isDeleted())
        return true;
    // The selection is dropped before the deletion, so that listeners do not meet a selected app
    // that is being deleted.
    if (m_selectedApp.data() == app)
        setSelectedApp(nullptr);
    // Read now because the signal below needs the id after the object has been deleted.
    const qint64 trackId = app->trackId();
    {
        BulkEdit bulk(*this);
        m_modelContext.deleteObject(app);
    }
    const bool saved = save();
    emit appDeleted(trackId);
    // A default is chosen only when no app is selected, so deleting some other app leaves the
    // user's selection alone.
    if (!m_selectedApp)
        selectDefaultApp();
    return saved;
}

Model::TrackedApp *AppStore::createTestApp(const QString &name, const QString &category, const QString &description)
{
    const QList<Model::TrackedApp *> apps = m_modelContext.fetchAllApps();
    qint64 lowest = 0;
    for (const Model::TrackedApp *app : apps)
        lowest = std::min(lowest, app->trackId());
    // Test apps get negative ids, counting down from the lowest in use, which keeps them apart
    // from positive track ids. With ids 500, -1 and -2 the next is -3; with no negative id, lowest
    // is still 0 and the result is -1.
    const qint64 trackId = lowest < 0 ? lowest - 1 : -1;

    Model::TrackedApp::Data data;
    data.trackId = trackId;
    data.name = trimmedOfSpacesAndTabs(name);
    data.sellerName = QStringLiteral("Test App");
    data.genre = category;
    data.appDescription = description;
    data.isTest = true;
    data.deviceLabel = QStringLiteral("iPhone");
    data.countryCode = m_selectedCountry.code;
    data.dateAdded = m_environment.clock->now();
    data.sortIndex = int(apps.size());

    auto *app = m_modelContext.insert(std::make_unique<Model::TrackedApp>(data));
    if (!save()) {
        rollBackInserted(m_modelContext, QList<Model::TrackedApp *>{app});
        return nullptr;
    }
    setSelectedApp(app);
    emit appInserted(app);
    return app;
}

} // namespace Velmora::Store
