/*
 * Has the engines judge numbered lists and write a listing verdict. askForNumbers() carries the
 * order of engines, hosted before on-device, for rivalBatch() and keepRelevantTerms();
 * listingVerdict() follows the same order by itself. directRivals() splits long lists into
 * batches, runs a few at once and maps their local numbers back to the whole list. When no engine
 * answers, candidates and terms are not judged away: the caller gets none or the full set of
 * terms.
 */
#include "Services/LLMService.h"

#include "Services/LLMEnvelopes.h"
#include "Services/LLMOnDevice.h"
#include "Services/LLMText.h"
#include "Support/TaskGroup.h"

namespace Velmora::Services {

namespace {

constexpr qsizetype rivalBatchSize = 60;
constexpr int rivalBatchesInFlight = 3;

// Numbers outside 1…count are dropped; repeats count once.
QSet<qint64> validNumbers(const QList<qint64> &numbers, qsizetype count)
{
    // The bounds matter to keepRelevantTerms(), which uses number - 1 as an index. With a count of
    // 5, the numbers 0, 2, 2 and 9 leave only 2.
    QSet<qint64> kept;
    for (qint64 number : numbers)
        if (number >= 1 && number <= count)
            kept.insert(number);
    return kept;
}

// The numbers the engines pick from a numbered list: the hosted answer when it decodes (an empty list
// included), else the on-device one; none when neither answers.
template<class Output>
QCoro::Task<std::optional<QList<qint64>>> askForNumbers(QString system, QString instructions, QString user,
                                                        std::optional<QList<qint64>> (*decode)(const QByteArray &),
                                                        QList<qint64> Output::*numbersOf)
{
    // The hosted call gets a copy of user because the on-device prompt needs it again when the
    // reply is missing or does not decode.
    if (const auto reply = co_await LLMService::hostedJSON(system, user)) {
        if (auto numbers = decode(*reply))
            co_return numbers;
    }
    const auto generated = co_await generateOnDevice<Output>(std::move(instructions), std::move(user));
    if (!generated)
        co_return std::nullopt;
    co_return (*generated).*numbersOf;
}

// Carries the batch's start along with its answer, so the outcomes can be handled in whatever
// order they arrive.
struct BatchOutcome
{
    qsizetype start = 0;
    qsizetype size = 0;
    std::optional<QSet<qint64>> answer; // batch-local numbers
};

QCoro::Task<BatchOutcome> runRivalBatch(QString name, QString description, qsizetype start, QStringList candidates)
{
    // Taken before candidates is moved into the call, which may leave the list empty.
    const qsizetype size = candidates.size();
    auto answer = co_await LLMService::rivalBatch(std::move(name), std::move(description), std::move(candidates));
    co_return BatchOutcome{start, size, std::move(answer)};
}

} // namespace

QCoro::Task<std::optional<QSet<qint64>>> LLMService::rivalBatch(QString name, QString description,
                                                               QStringList candidates)
{
    const auto numbers = co_await askForNumbers(LLMPrompts::rivalsSystem(), LLMPrompts::rivalsInstructions(),
                                                LLMPrompts::rivalsUserText(name, description, candidates),
                                                LLMEnvelopes::decodeRivals, &GeneratedRivals::rivals);
    if (!numbers)
        co_return std::nullopt;
    co_return validNumbers(*numbers, candidates.size());
}

QCoro::Task<std::optional<QSet<qint64>>> LLMService::directRivals(QString name, QString description,
                                                                 QStringList candidates)
{
    if (candidates.isEmpty())
        co_return QSet<qint64>{};
    Support::TaskGroup<BatchOutcome> group;
    qsizetype nextStart = 0;
    auto startNext = [&]() {
        group.add(runRivalBatch(name, description, nextStart, candidates.mid(nextStart, rivalBatchSize)));
        nextStart += rivalBatchSize;
    };
    // With 250 candidates the batches start at 0, 60, 120, 180 and 240, the last holding 10. Three
    // start here; the other two each wait for an outcome in the loop below, so at most three run
    // at once.
    for (int i = 0; i < rivalBatchesInFlight && nextStart < candidates.size(); ++i)
        startNext();

    QSet<qint64> rivals;
    QSet<qint64> unjudged;
    bool anyAnswered = false;
    while (auto outcome = co_await group.next()) {
        // Refilled before the next wait; otherwise the group could run dry and end the loop with
        // candidates left over.
        if (nextStart < candidates.size())
            startNext();
        if (outcome->answer) {
            anyAnswered = true;
            // Local numbers are 1-based, so adding the start gives 1-based positions in the whole
            // list: number 5 of the batch starting at 60 becomes 65.
            for (qint64 local : *outcome->answer)
                rivals.insert(outcome->start + local);
        } else {
            // A batch nobody judged keeps its candidates, as when no batch is judged at all.
            for (qsizetype i = 1; i <= outcome->size; ++i)
                unjudged.insert(outcome->start + i);
        }
    }
    if (!anyAnswered)
        co_return std::nullopt;
    co_return rivals.unite(unjudged);
}

QCoro::Task<QSet<QString>> LLMService::keepRelevantTerms(QString name, QString description, QStringList terms)
{
    if (terms.isEmpty())
        co_return QSet<QString>{};
    const auto numbers = co_await askForNumbers(LLMPrompts::relevanceText(), LLMPrompts::relevanceText(),
                                                LLMPrompts::relevanceUserText(name, description, terms),
                                                LLMEnvelopes::decodeKeep, &KeptTerms::keep);
    // No answer and an empty answer differ: the first keeps all terms, the second keeps none.
    if (!numbers)
        co_return QSet<QString>(terms.cbegin(), terms.cend());
    QSet<QString> kept;
    for (qint64 number : validNumbers(*numbers, terms.size()))
        kept.insert(terms.at(number - 1));
    co_return kept;
}

// The limit of 6 counts kept lines, not lines read, so short ones at the front do not use up
// places.
QStringList LLMService::cleanVerdictLines(const QStringList &lines)
{
    QStringList kept;
    for (const QString &line : lines) {
        const QString trimmed = LLMText::trimmed(line);
        if (LLMText::characterCount(trimmed) > 3)
            kept.append(trimmed);
        if (kept.size() == 6)
            break;
    }
    return kept;
}

QCoro::Task<LLMService::ListingVerdict> LLMService::listingVerdict(QString name, QString place, qint64 score,
                                                                   QString band, QList<VerdictComponent> components,
                                                                   QList<VerdictFinding> findings)
{
    const auto reply = co_await hostedJSON(
        LLMPrompts::verdictSystem(),
        LLMPrompts::verdictHostedUserText(name, place, score, band, components, findings));
    if (reply) {
        const auto envelope = LLMEnvelopes::decodeVerdict(*reply);
        // A blank summary makes the hosted answer count as missing, whereas absent lists merely
        // become empty ones.
        if (envelope && !LLMText::trimmedBlanksAndTabs(envelope->summary).isEmpty())
            co_return ListingVerdict{cleanVerdictLines(envelope->strengths.value_or(QStringList{})),
                                     cleanVerdictLines(envelope->weaknesses.value_or(QStringList{})),
                                     cleanVerdictLines(envelope->fixes.value_or(QStringList{})), envelope->summary,
                                     true};
    }
    // The on-device prompt is built from less: place and components are left out.
    const auto generated = co_await generateOnDevice<GeneratedVerdict>(
        LLMPrompts::verdictInstructions(), LLMPrompts::verdictOnDeviceUserText(name, score, band, findings));
    if (!generated)
        co_return ListingVerdict{};
    co_return ListingVerdict{cleanVerdictLines(generated->strengths), cleanVerdictLines(generated->weaknesses),
                             cleanVerdictLines(generated->fixes), generated->summary, true};
}

} // namespace Velmora::Services
