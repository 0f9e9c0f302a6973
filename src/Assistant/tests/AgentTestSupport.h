#pragma once

// Shared pieces of the assistant's tests: isolated settings, keychain and environment pointing
// both providers at one fake server on 127.0.0.1, SSE fixtures replayed event by event (whole,
// or cut mid-line and mid-character), and a way to wait for the event loop without sleeping.

#include "Assistant/AgentJSON.h"

#include "Services/tests/LLMTestFixture.h"
#include "Support/testing/FakeHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace Velmora::Assistant::Testing {

using namespace std::chrono_literals;

inline const QString testKey = QStringLiteral("sk-test-SECRET-0123456789");

// Runs the event loop until `done` holds; false after `limit` (a failure, never a pause).
inline bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = 20s)
{
    QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

inline QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(VELMORA_TEST_DATA_DIR "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// The events of an SSE text, each with the blank line that closes it.
inline QList<QByteArray> sseEvents(const QByteArray &text)
{
    QList<QByteArray> events;
    for (const QByteArray &block : text.split('\n')) {
        if (events.isEmpty() || events.last().endsWith("\n\n"))
            events.append(QByteArray());
        events.last() += block + '\n';
    }
    while (!events.isEmpty() && events.last().trimmed().isEmpty())
        events.removeLast();
    return events;
}

enum class Cut {
    // One chunk per event.
    wholeEvents,
    // Every event in three chunks: inside "data:", inside the JSON, and one byte into any
    // multi-byte character (so a character arrives in two chunks).
    midLineAndCharacter,
};

inline Support::FakeReply sseReply(const QList<QByteArray> &events, Cut cut = Cut::wholeEvents,
                                   std::chrono::milliseconds interval = 0ms)
{
    Support::FakeReply reply;
    reply.headers = {{"Content-Type", "text/event-stream"}};
    for (const QByteArray &event : events) {
        if (cut == Cut::wholeEvents || event.size() < 8) {
            reply.parts.append({event, interval});
            continue;
        }
        qsizetype multiByte = -1;
        for (qsizetype i = 0; i < event.size(); ++i) {
            if (static_cast<unsigned char>(event.at(i)) >= 0xC0) {
                multiByte = i + 1;
                break;
            }
        }
        QList<qsizetype> cuts{3, event.size() / 2};
        if (multiByte > 0)
            cuts.append(multiByte);
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        qsizetype start = 0;
        for (const qsizetype at : cuts) {
            if (at <= start || at >= event.size())
                continue;
            reply.parts.append({event.mid(start, at - start), interval});
            start = at;
        }
        reply.parts.append({event.mid(start), interval});
    }
    return reply;
}

// Every test gets its own settings file, an in-memory keychain, an empty `.env`, no provider
// keys in the process environment, and both providers pointed at `server`.
class ProviderEnvironment : public Services::Testing::LLMTestBase
{
protected:
    // The assistant allowed, `provider` chosen, with a saved key.
    void enableProvider(const QString &provider, const QString &key = testKey) { enableHosted(provider, key); }

    // The parsed bodies of the requests sent to `path`, in order.
    QList<AgentJSON> bodies(const QString &path) const
    {
        QList<AgentJSON> result;
        for (const Support::RecordedRequest &request : server.requests()) {
            if (request.path() == path)
                result.append(AgentJSON::parse(request.body).value_or(AgentJSON()));
        }
        return result;
    }
};

} // namespace Velmora::Assistant::Testing
