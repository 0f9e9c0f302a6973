#pragma once

#include "Services/AppleAdsKeywordSignal.h"
#include "Services/ConceptDemand.h"
#include "Support/FetchContext.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace Velmora::Services {

// Turns a free-text concept into the searches people type for apps like it, with their demand.
// Works without a hosted provider: on-device phrases (or word-embedding variants), then the
// App Store autocomplete of every seed.
class ConceptExpander final
{
public:
    // The autocomplete suggestions of a text in a storefront (by numeric id), or none. The context
    // carries the caller's request priority down to the App Store client. An empty function means
    // no hints at all.
    using HintsSource = std::function<QCoro::Task<std::optional<QStringList>>(QString text, qint64 storefrontId,
                                                                              Support::FetchContext context)>;

    ConceptExpander() = delete;

    // At most 12 related searches, best first. `adsSignals` is keyed by lower-cased term.
    static QCoro::Task<ConceptDemand> relatedSearches(HintsSource hintsSource, QString conceptText,
                                                      qint64 storefrontId,
                                                      QHash<QString, AppleAdsKeywordSignal> adsSignals,
                                                      Support::FetchContext context);
    // At most 6 lower-case search phrases; never asks a hosted provider.
    static QCoro::Task<QStringList> onDevicePhrases(QString conceptText, QStringList words);
    // The on-device model's raw phrases; empty when it is unavailable or fails.
    static QCoro::Task<QStringList> modelPhrases(QString conceptText);
    // The concept with one of its first two words replaced by a close embedding neighbour.
    static QStringList embeddingVariants(const QString &conceptText, const QStringList &words);
    // The phrase and its suggestions (none counts as an empty list).
    static QCoro::Task<std::pair<QString, QStringList>> hintsForPhrase(HintsSource hints, QString phrase,
                                                                       qint64 storefrontId,
                                                                       Support::FetchContext context);

    // Pieces between characters that are not letters, marks or digits; case unchanged.
    static QStringList tokens(const QString &text);
    // Tokens of 3 or more characters that are not stop words.
    static bool isContentWord(const QString &token);
    static const QSet<QString> &stopWords();
};

} // namespace Velmora::Services
