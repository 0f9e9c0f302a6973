#pragma once

#include "Assistant/AgentWidget.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <variant>

namespace Velmora::Assistant {

// What a workspace change was shown to the user as acting on, so that the change made is the
// change approved whatever the window selects meanwhile: the app (none when none resolved, with
// the resolver's sentence) and the keywords the card named.
struct AgentToolTarget
{
    std::optional<qint64> trackId;
    std::optional<QString> appFailure;
    QList<qint64> keywordIds;
    // Why no keyword was named (the look-up's sentence); none when keywords were named or not asked.
    std::optional<QString> keywordFailure;

    bool operator==(const AgentToolTarget &) const = default;
};

// A change waiting for the user's decision. `changeId` ties an Apple Ads change held by the
// campaign store to the row that proposed it; workspace changes carry none, but carry the
// `target` the change was shown acting on.
struct AgentApprovalRequest
{
    QString summary;
    QStringList details;
    // The change deletes data (the panel words its buttons as a deletion).
    bool isDestructive = false;
    std::optional<QUuid> changeId;
    std::optional<AgentToolTarget> target = std::nullopt;

    bool operator==(const AgentApprovalRequest &) const = default;
};

struct AgentUserEntry
{
    QUuid id = QUuid::createUuid();
    QString text;
    // "Tally · US": the selected app and its storefront when the message was sent.
    std::optional<QString> context;
};

struct AgentReplyEntry
{
    QUuid id = QUuid::createUuid();
    QString markdown;
    bool isStreaming = true;
};

struct AgentActivityEntry
{
    // Equality compares the case and, for `failed`, the message.
    struct State
    {
        enum class Kind { failed, running, awaitingApproval, done, declined };
        Kind kind = Kind::running;
        QString message; // of `failed` only

        static State failed(QString text) { return {Kind::failed, std::move(text)}; }
        static State running() { return {Kind::running, {}}; }
        static State awaitingApproval() { return {Kind::awaitingApproval, {}}; }
        static State done() { return {Kind::done, {}}; }
        static State declined() { return {Kind::declined, {}}; }

        bool operator==(const State &other) const
        {
            return kind == other.kind && (kind != Kind::failed || message == other.message);
        }
    };

    QUuid id = QUuid::createUuid();
    // The provider's identifier of the tool call.
    QString callId;
    QString tool;
    QString title;
    std::optional<QString> detail;
    std::optional<QString> progress;
    State state;
    std::optional<AgentWidget> widget;
    std::optional<AgentApprovalRequest> approval;
    QDateTime startedAt;
    std::optional<QDateTime> finishedAt;
};

struct AgentNoticeEntry
{
    enum class Kind { info, warning, failure };

    QUuid id = QUuid::createUuid();
    Kind kind = Kind::info;
    QString text;
};

// One row of the transcript; its identity is its payload's `id`.
using AgentEntry = std::variant<AgentUserEntry, AgentReplyEntry, AgentActivityEntry, AgentNoticeEntry>;

inline QUuid entryId(const AgentEntry &entry)
{
    return std::visit([](const auto &payload) { return payload.id; }, entry);
}

} // namespace Velmora::Assistant
