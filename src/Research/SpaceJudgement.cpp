/*
 * Turns a language model's numbered answers back into the apps and requests they point at. The
 * model counts from 1 and the lists from 0, so each list must keep the order in which it was put
 * to the model. Numbers outside the list match nothing.
 */
#include "Research/SpaceStore.h"

#include "Services/LLMService.h"

#include <algorithm>

namespace Velmora::Research {

QList<Model::AppStoreApp> SpaceStore::pickedRivals(const std::optional<QSet<qint64>> &picked,
                                                   const QList<Model::AppStoreApp> &candidates)
{
    // An absent judgement keeps everyone, whereas an empty pick means that nobody matched and
    // gives no rivals.
    if (!picked)
        return candidates;
    QList<Model::AppStoreApp> rivals;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (picked->contains(i + 1))
            rivals.append(candidates[i]);
    }
    return rivals;
}

QCoro::Task<QList<ComplaintTheme>> SpaceStore::groupRequestThemes(QList<FeatureRequest> requests)
{
    if (requests.size() < minThemeRequests)
        co_return {};
    QStringList texts;
    for (const FeatureRequest &request : std::as_const(requests))
        texts.append(request.text);
    auto asking = Services::LLMService::reviewThemes(texts);
    const QList<Services::ThemeProposal> proposals = co_await asking;

    QList<ComplaintTheme> themes;
    for (const Services::ThemeProposal &proposal : proposals) {
        QList<FeatureRequest> examples;
        for (const qint64 number : proposal.indexes) {
            if (number >= 1 && number <= requests.size())
                examples.append(requests[number - 1]);
        }
        // With 10 requests, indexes 2, 5 and 40 leave two examples and a count of 2; the model's
        // own estimate serves only when no index is usable.
        const qint64 count = examples.isEmpty() ? proposal.approximateCount : examples.size();
        if (count < 2)
            continue;
        QSet<QString> apps;
        for (const FeatureRequest &example : std::as_const(examples))
            apps.insert(example.appName);
        themes.append(ComplaintTheme{proposal.title, count, apps.size(), proposal.actionable, examples.mid(0, 2)});
    }
    // Stable, so themes of equal count keep the model's order.
    std::stable_sort(themes.begin(), themes.end(),
                     [](const ComplaintTheme &a, const ComplaintTheme &b) { return a.count > b.count; });
    co_return themes;
}

} // namespace Velmora::Research
