#pragma once

#include "Model/AppStoreApp.h"
#include "Services/DemandProbe.h"
#include "Support/Clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace Velmora::Services::Testing {

// A search result with predictable icons: every app has a 100 px icon, odd ids also a 512 px one.
inline Model::AppStoreApp resultApp(qint64 id, qint64 ratings = 0)
{
    Model::AppStoreApp app;
    app.trackId = id;
    app.trackName = QStringLiteral("App %1").arg(id);
    app.sellerName = QStringLiteral("Seller %1").arg(id);
    app.userRatingCount = ratings;
    app.artworkUrl100 = QStringLiteral("https://img.example.com/%1/100.png").arg(id);
    if (id % 2 == 1)
        app.artworkUrl512 = QStringLiteral("https://img.example.com/%1/512.png").arg(id);
    return app;
}

// `count` results with ids 1001, 1002, …; the first carries `leaderRatings` ratings, the others none.
inline QList<Model::AppStoreApp> resultList(int count, qint64 leaderRatings = 0)
{
    QList<Model::AppStoreApp> apps;
    for (int index = 0; index < count; ++index)
        apps.append(resultApp(1001 + index, index == 0 ? leaderRatings : 0));
    return apps;
}

// A clock under which every wait passes at once, so paced requests run without real delays.
class InstantClock final : public Support::Clock
{
public:
    QDateTime now() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds duration, Support::CancelToken cancel = {}) override
    {
        cancel.checkCancelled();
        m_now = m_now.addMSecs(duration.count() > 0 ? duration.count() : 0);
        co_return;
    }

private:
    QDateTime m_now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
};

// Scripted autocomplete: the hints of each known text; any other text fails (no list). Records what
// was asked, in order.
class ScriptedHints
{
public:
    explicit ScriptedHints(QHash<QString, QStringList> replies) : m_replies(std::move(replies)) {}

    Services::HintLookup lookup()
    {
        return [this](QString text, qint64 storefrontId) -> QCoro::Task<std::optional<QStringList>> {
            asked.append(text);
            storefronts.append(storefrontId);
            const auto found = m_replies.constFind(text);
            if (found == m_replies.cend())
                co_return std::nullopt;
            co_return *found;
        };
    }

    QStringList asked;
    QList<qint64> storefronts;

private:
    QHash<QString, QStringList> m_replies;
};

// Ten hints with `term` at `index` and filler elsewhere.
inline QStringList tenHintsWith(const QString &term, int index = 0)
{
    QStringList hints;
    for (int i = 0; i < 10; ++i)
        hints.append(i == index ? term : QStringLiteral("filler %1").arg(i));
    return hints;
}

} // namespace Velmora::Services::Testing
