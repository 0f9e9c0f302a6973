#pragma once

#include "Model/Keychain.h"
#include "Store/KeywordClipboard.h"
#include "Store/tests/StoreFixture.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/testing/TestWorkspace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <chrono>
#include <memory>

namespace Velmora::Views::Testing {

// The clipboard as the views write it, kept in memory.
class RecordingClipboard final : public Store::KeywordClipboard
{
public:
    void setPlainText(const QString &text) override { texts.append(text); }
    QStringList texts;
};

// The widgets Tab stops at in the sheet, in the order of its focus chain.
inline QList<QWidget *> tabStops(QWidget *sheet)
{
    QList<QWidget *> stops;
    for (QWidget *widget = sheet->nextInFocusChain(); widget && widget != sheet; widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(sheet) && widget->isEnabled())
            stops.append(widget);
    }
    return stops;
}

// An App Store search reply holding these records in order.
inline QByteArray searchReply(const QList<QJsonObject> &records)
{
    QJsonArray results;
    for (const QJsonObject &record : records)
        results.append(record);
    return QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson();
}

inline QJsonObject appRecord(qint64 id, const QString &name)
{
    return QJsonObject{{"trackId", double(id)},
                       {"trackName", name},
                       {"sellerName", QStringLiteral("Studio %1").arg(id)},
                       {"artworkUrl100", QStringLiteral("http://127.0.0.1:1/%1.png").arg(id)},
                       {"kind", "software"}};
}

// `count` apps named after the term, ids from `firstId`.
inline QList<QJsonObject> rankedRecords(const QString &term, int count, qint64 firstId)
{
    QList<QJsonObject> records;
    for (int index = 0; index < count; ++index)
        records.append(appRecord(firstId + index, term + QStringLiteral(" Planner %1").arg(index + 1)));
    return records;
}

// The real workspace stores over SQLite in a temporary folder, reading a fake App Store and a fake
// cache service on 127.0.0.1. A search answers with `results` of its term when set, else with two
// planner apps named after the term (enough for mining to find shared phrases); every app's
// subtitle says "Daily planner". Searches wait `searchDelay` before they are answered.
class RankingsViewFixture : public Store::Testing::StoreFixture
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Motion::setEnabled(false);
        Model::Keychain::setStore(secrets);
        cacheServer.route("POST", QStringLiteral("/api/device/register"),
                          Support::FakeReply::json(R"({"deviceId":"device-1","token":"token-1"})"));
        cacheServer.route("POST", QStringLiteral("/api/device/challenge"), Support::FakeReply::json(R"({"nonce":"nonce-1"})"));
        cacheServer.route("GET", QStringLiteral("/api/cache/apps"), Support::FakeReply::json(R"({"subtitle":"Daily planner"})"));
        server.respond("GET", QStringLiteral("/search"), [this](const Support::RecordedRequest &request) {
            const QString term = request.query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded);
            Support::FakeReply reply = Support::FakeReply::json(
                searchReply(results.contains(term) ? results.value(term) : rankedRecords(term, 2, 1000 + qHash(term) % 1000 * 10)));
            reply.delay = searchDelay;
            return reply;
        });
        makeStore();
        stores = std::make_unique<TestWorkspace>(
            *store, TestWorkspace::Parts{&appStoreClient, &cache, nullptr, nullptr, defaults});
    }

    void TearDown() override
    {
        stores.reset();
        Model::Keychain::setStore(nullptr);
    }

    Store::Workspace &workspace() { return stores->workspace(); }

    // Runs the event loop until `done` or 20 s have passed.
    template<class Done>
    bool waitUntil(Done done)
    {
        QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        return done();
    }
    // Lets queued work run for a while (for showing that nothing more happens).
    void settle(int milliseconds = 200)
    {
        QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }

    std::shared_ptr<Support::InMemorySecretStore> secrets = std::make_shared<Support::InMemorySecretStore>();
    Support::FakeHttpServer cacheServer;
    Services::CacheClient cache{Services::CacheClient::Configuration{cacheServer.baseUrl(), QStringLiteral("dev"), true},
                                http, clock};
    QHash<QString, QList<QJsonObject>> results;
    std::chrono::milliseconds searchDelay{0};
    std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
    std::unique_ptr<TestWorkspace> stores;
};

} // namespace Velmora::Views::Testing
