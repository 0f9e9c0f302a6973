/*
 * Searches the App Store for the apps that share a subject's space. The sweep searches the
 * subject's tracked terms first, then phrases a language model draws from its listing, one search
 * at a time, and feeds each result page to a tally that lives in the coroutine's frame. The tally
 * counts in how many searches an app turned up and ranks the apps when the sweep ends. A stop
 * hands back what was counted so far, while an exception from a search ends the sweep without a
 * result.
 */
#include "Research/SpaceStore.h"

#include "Services/LLMService.h"
#include "Store/AppStore.h"

#include <QPointer>

#include <algorithm>

namespace Velmora::Research {

namespace {

// The apps met so far: the latest record of each, in how many searches it turned up, and in how many
// of those a tracked phrase was searched. The tracked app is kept apart.
class SweepTally final
{
public:
    explicit SweepTally(qint64 ownId) : m_ownId(ownId) {}

    // Counts the leading results of one search, each app once.
    void add(const QList<Model::AppStoreApp> &results, bool trackedPhase)
    {
        QSet<qint64> seen;
        // The cut comes before the check for repeats, so a repeated record still uses up one of
        // the leading places but adds no second hit.
        for (const Model::AppStoreApp &app : results.mid(0, SpaceStore::searchedApps)) {
            if (seen.contains(app.trackId))
                continue;
            seen.insert(app.trackId);
            if (app.trackId == m_ownId) {
                // Either phase refreshes the own record; its appearances count tracked phrases
                // only.
                m_result.ownApp = app;
                if (trackedPhase)
                    ++m_result.ownAppearances;
                continue;
            }
            m_apps.insert(app.trackId, app);
            ++m_hits[app.trackId];
            if (trackedPhase)
                ++m_result.trackedHits[app.trackId];
        }
    }

    // The candidates by hits, then by ratings, most first.
    SpaceStore::SweepResult result() const
    {
        SpaceStore::SweepResult result = m_result;
        result.candidates = m_apps.values();
        std::sort(result.candidates.begin(), result.candidates.end(),
                  [this](const Model::AppStoreApp &a, const Model::AppStoreApp &b) {
                      // Hits decide first: 3 hits with 10 ratings come before 2 hits with 5000.
                      // The id settles full ties, because the hash hands out its values in no
                      // fixed order.
                      const qint64 left = m_hits.value(a.trackId), right = m_hits.value(b.trackId);
                      if (left != right)
                          return left > right;
                      if (a.userRatingCount != b.userRatingCount)
                          return a.userRatingCount > b.userRatingCount;
                      return a.trackId < b.trackId;
                  });
        return result;
    }

private:
    const qint64 m_ownId;
    QHash<qint64, Model::AppStoreApp> m_apps;
    QHash<qint64, qint64> m_hits;
    SpaceStore::SweepResult m_result;
};

QString counted(const QString &lead, const QString &phrase, qsizetype index, qsizetype count)
{
    return lead + QLatin1Char('"') + phrase + QStringLiteral("\" (") + QString::number(index) + QStringLiteral(" of ")
           + QString::number(count) + QStringLiteral(")…");
}

} // namespace

QCoro::Task<SpaceStore::SweepResult> SpaceStore::sweepSpaceKeywords(SpaceSubject subject, std::shared_ptr<bool> stop)
{
    // Progress goes through the space store while it lives; the searches through the workspace store.
    QPointer<SpaceStore> self(this);
    QPointer<Store::AppStore> store(&m_store);
    // Asked again before each search, as things may change while a page is awaited. A null `stop`
    // leaves only the end of the workspace store to stop the sweep.
    const auto stopped = [&] { return !store || (stop && *stop); };
    const auto publish = [&](const QString &text) {
        if (self && !stopped())
            self->setProgress(subject.key, text);
    };
    SweepTally tally(subject.trackId);
    const Support::FetchContext context{subject.priority, m_cancel.token(), "SpaceStore.sweepSpaceKeywords"};

    const QStringList terms = subject.trackedTerms();
    for (qsizetype i = 0; i < terms.size() && !stopped(); ++i) {
        publish(counted(QStringLiteral("Reading your keyword "), terms[i], i + 1, terms.size()));
        auto searching = store->rankedApps(terms[i], subject.countryCode, context);
        const Services::RankedPage page = co_await searching;
        tally.add(page.apps, true);
    }

    if (stopped())
        co_return tally.result();
    publish(QStringLiteral("Working out what to search for from your listing…"));
    auto drawing = Services::LLMService::listingPhrases(subject.name, subject.description);
    const QStringList answered = co_await drawing;
    QStringList phrases;
    for (const QString &phrase : answered) {
        // Only the model's phrase is lower-cased here, so a match needs `terms` in lower case:
        // "Habit Log" is dropped when "habit log" is tracked.
        if (!terms.contains(phrase.toLower()))
            phrases.append(phrase);
    }
    // Cutting after the filter keeps tracked phrases from using up places.
    phrases = phrases.mid(0, maxListingPhrases);
    for (qsizetype i = 0; i < phrases.size() && !stopped(); ++i) {
        publish(counted(QStringLiteral("Searching "), phrases[i], i + 1, phrases.size()));
        auto searching = store->rankedApps(phrases[i], subject.countryCode, context);
        const Services::RankedPage page = co_await searching;
        tally.add(page.apps, false);
    }
    co_return tally.result();
}

} // namespace Velmora::Research
