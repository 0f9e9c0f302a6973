#pragma once

#include "Services/DemandProbe.h"
#include "Support/ManualClock.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace Velmora::Research::Testing {

// Autocomplete with scripted answers: each known text gets its hints (optionally after a delay on the
// test's clock, so tests decide which lookups finish first); other texts get none. Records the asks.
class FakeHints
{
public:
    QHash<QString, QStringList> replies;
    QHash<QString, std::chrono::milliseconds> delays;
    Support::ManualClock *clock = nullptr;
    QStringList asked;

    Services::HintLookup lookup()
    {
        return [this](QString text, qint64) -> QCoro::Task<std::optional<QStringList>> {
            asked.append(text);
            if (const auto delay = delays.constFind(text); delay != delays.cend() && clock) {
                auto wait = clock->sleep(*delay);
                co_await wait;
            }
            const auto found = replies.constFind(text);
            if (found == replies.cend())
                co_return std::nullopt;
            co_return *found;
        };
    }

    // `count` hints (ten unless told) with `term` at `place` and unrelated searches around it.
    static QStringList tenWith(const QString &term, int place = 0, int count = 10)
    {
        QStringList hints(count, QString());
        for (int index = 0; index < count; ++index)
            hints[index] = index == place ? term : QStringLiteral("unrelated search %1").arg(index);
        return hints;
    }
};

// The `text` of every element, in order.
template<class Item>
QStringList textsOf(const QList<Item> &items)
{
    QStringList texts;
    for (const Item &item : items)
        texts.append(item.text);
    return texts;
}

} // namespace Velmora::Research::Testing
