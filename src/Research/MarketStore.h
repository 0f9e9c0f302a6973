#pragma once

#include "Research/ExploredTerm.h"
#include "Research/TermExploration.h"

#include "Store/KeyedTable.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace Velmora::Services {
class AppStoreClient;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Research {

// Research of App Store categories in the selected storefront: each category's popular search terms
// with their demand and difficulty, by category key "cat|<genre>|<storefront code>", kept for 7 days
// in the derived cache. Main thread.
class MarketStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MarketStore)

public:
    using Terms = QList<ExploredTerm>;

    // Age in seconds below which cached category terms are reused.
    static constexpr double categoryTermsMaxAge = 604800;

    // Explores through the store's search pages, the client's hints and the language model.
    MarketStore(Store::AppStore &store, Services::AppStoreClient &appStore, QObject *parent = nullptr);
    // Explores through `sources` (their storefront and tracked phrases are the store's own).
    MarketStore(Store::AppStore &store, ExplorationSources sources, QObject *parent = nullptr);

    static QString categoryKey(const QString &genre, const QString &countryCode);
    static QString marketKey(const QString &categoryKey);

    const QHash<QString, Terms> &categoryTermsByKey() const { return m_terms.byKey(); }
    const QSet<QString> &loadingCategoryKeys() const { return m_terms.loadingKeys(); }
    const QHash<QString, QString> &categoryProgress() const { return m_progress; }

    // Readers for the selected storefront.
    std::optional<Terms> categoryTerms(const QString &genre) const;
    std::optional<QString> categoryProgressText(const QString &genre) const;
    bool isLoadingCategoryTerms(const QString &genre) const;

    // Loads the category's terms unless held or cached fresh (force: explores anew). Runs once per
    // category and force flag at a time; a load while the other flag's load runs ends at once. The
    // load stays in the storefront selected when it starts. Exploration that finds nothing stores
    // nothing, so an earlier list stays. Never throws.
    QCoro::Task<> loadCategoryTerms(QString genre, bool force);

signals:
    // The terms, the loading state or the progress text of the category key changed.
    void categoryTermsChanged(const QString &key);

private:
    QCoro::Task<std::optional<Terms>> exploreCategory(QString key, QString genre, Model::Country storefront);
    void setProgress(const QString &key, const std::optional<QString> &text);

    Store::AppStore &m_store;
    ExplorationSources m_sources;
    Store::KeyedTable<Terms> m_terms;
    QHash<QString, QString> m_progress;
};

} // namespace Velmora::Research
