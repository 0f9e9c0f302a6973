#include "Research/SuggestionStore.h"

#include "Model/Country.h"
#include "Services/ConceptExpander.h"
#include "Services/DerivedCache.h"
#include "Store/AppStore.h"
#include "Support/Json.h"

#include <QPointer>

#include <memory>

namespace Velmora::Research {

namespace {

using Section = Services::DerivedCache::Section;
using ConceptRun = std::pair<Services::ConceptDemand, bool>;

// Age in seconds below which a phrase's related-search demand is reused.
constexpr double conceptMaxAge = 86400;

Services::ConceptDemand decodeConcept(const QJsonValue &value)
{
    QString error = QStringLiteral("expected an object");
    if (value.isObject()) {
        if (auto demand = Services::ConceptDemand::fromJson(value.toObject(), &error))
            return *demand;
    }
    throw Support::JsonDecodeError(QString(), error);
}

// The expansion of one phrase; holds nothing of the store. The flag is false when any of its
// autocomplete requests failed: what came back then is no measure of the phrase's demand.
// `hints` already ask at the priority of `context`.
QCoro::Task<ConceptRun> expandConcept(Services::HintLookup hints, QString term, QString countryCode,
                                      QHash<QString, Services::AppleAdsKeywordSignal> adsSignals,
                                      Support::FetchContext context)
{
    auto answered = std::make_shared<bool>(true);
    Services::ConceptExpander::HintsSource source;
    if (hints) {
        source = [hints, answered](QString text, qint64 storefrontId,
                                   Support::FetchContext) -> QCoro::Task<std::optional<QStringList>> {
            std::optional<QStringList> found;
            try {
                auto asking = hints(std::move(text), storefrontId);
                found = co_await asking;
            } catch (...) {
                found.reset();
            }
            if (!found)
                *answered = false;
            co_return found;
        };
    }
    const qint64 storefrontId = Model::Country::lookup(countryCode).storefrontId;
    auto expanding = Services::ConceptExpander::relatedSearches(source, std::move(term), storefrontId,
                                                                std::move(adsSignals), std::move(context));
    Services::ConceptDemand demand = co_await expanding;
    co_return ConceptRun{std::move(demand), *answered};
}

} // namespace

// Each phrase in turn, on its own: the keywords are measured meanwhile. A phrase whose related
// searches are still fresh keeps them (and asks nothing); one being computed is joined.
QCoro::Task<> SuggestionStore::reloadConcepts(QPointer<SuggestionStore> store, QStringList terms, QString countryCode)
{
    for (const QString &term : std::as_const(terms)) {
        if (!store)
            co_return;
        auto loading = store->loadConceptWith(term, countryCode, false, Support::FetchPriority::background);
        co_await loading;
    }
}

QCoro::Task<Services::ConceptDemand> SuggestionStore::loadConcept(QString term, QString countryCode, bool force)
{
    return loadConceptWith(std::move(term), std::move(countryCode), force, Support::FetchPriority::user);
}

QCoro::Task<Services::ConceptDemand> SuggestionStore::loadConceptWith(QString term, QString countryCode, bool force,
                                                                     Support::FetchPriority priority)
{
    const bool background = priority == Support::FetchPriority::background && m_backgroundHints;
    Services::HintLookup hints = background ? m_backgroundHints : m_sources.hints;
    const QString key = conceptKey(term, countryCode);
    if (!force) {
        if (auto kept = m_store.derivedCache().freshDecoded<Services::ConceptDemand>(Section::conceptDemand, key,
                                                                                    conceptMaxAge, decodeConcept))
            co_return *kept;
        if (const auto running = m_conceptTasks.constFind(key); running != m_conceptTasks.cend()) {
            auto joining = running->result();
            const ConceptRun shared = co_await joining;
            co_return shared.first;
        }
    }
    QPointer<SuggestionStore> self(this);
    QHash<QString, Services::AppleAdsKeywordSignal> adsSignals;
    if (m_sources.keywordSignals) {
        try {
            auto reading = m_sources.keywordSignals(countryCode);
            adsSignals = co_await reading;
        } catch (...) {
            // Without Apple Ads the phrase is expanded on the autocomplete alone.
        }
    }
    if (!self)
        co_return Services::ConceptDemand{};
    const Support::SharedTask<ConceptRun> task(expandConcept(std::move(hints), term, countryCode, std::move(adsSignals),
                                                           {priority, {}, "SuggestionStore.loadConcept"}));
    m_conceptTasks.insert(key, task);
    auto waiting = task.result();
    const ConceptRun run = co_await waiting;
    if (!self)
        co_return run.first;
    // A forced load that started meanwhile keeps its own entry.
    if (m_conceptTasks.value(key) == task)
        m_conceptTasks.remove(key);
    if (run.second) {
        m_store.derivedCache().setEntry(Section::conceptDemand, key, run.first.toJson());
        m_store.derivedCache().scheduleSave();
    }
    co_return run.first;
}

void SuggestionStore::refreshStarted(const QStringList &terms, const QString &countryCode)
{
    // Runs on its own; nobody waits for it.
    auto reloading = reloadConcepts(QPointer<SuggestionStore>(this), terms, countryCode);
}

} // namespace Velmora::Research
