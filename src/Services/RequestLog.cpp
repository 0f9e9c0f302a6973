/*
 * Turns a request into one line of text and writes it to an installed sink, or else to standard
 * error. record() asks isEnabled() first and formats through line() when the answer is yes. The
 * sink and the environment's answer are process-wide statics, and a sink takes precedence over the
 * environment.
 */
#include "Services/RequestLog.h"

#include <cstdio>

namespace Velmora::Services::RequestLog {

namespace {

std::function<void(const QString &)> &installedSink()
{
    static std::function<void(const QString &)> sink;
    return sink;
}

bool environmentAsks()
{
    // Read once, at the first call, so a later change of the variable has no effect. After
    // trimming, a 0 with spaces around it counts as off, while the word false counts as on.
    static const bool asks = [] {
        const QString value = qEnvironmentVariable("VELMORA_REQUEST_LOG").trimmed();
        return !value.isEmpty() && value != QLatin1String("0");
    }();
    return asks;
}

QLatin1StringView outcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::sent: return QLatin1StringView("sent");
    case Outcome::cache: return QLatin1StringView("cache");
    case Outcome::joined: return QLatin1StringView("joined");
    }
    return QLatin1StringView("sent");
}

} // namespace

QString line(const QDateTime &at, const QString &service, const Support::FetchContext &context, Outcome outcome,
             const QString &target)
{
    const QString priority = context.priority == Support::FetchPriority::background ? QStringLiteral("background")
                                                                                      : QStringLiteral("user");
    // Who asked, as one word: a request without an origin reads "-".
    const QString origin = context.origin.empty()
                               ? QStringLiteral("-")
                               : QString::fromUtf8(context.origin.data(), qsizetype(context.origin.size()));
    return at.toUTC().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + service + QLatin1Char(' ') + priority
           + QLatin1Char(' ') + origin + QLatin1Char(' ') + outcomeText(outcome) + QLatin1Char(' ') + target;
}

QString targetOf(const QUrl &url)
{
    // Fully encoded, so a space reads %20 and the target remains one word of the line; scheme and
    // host are left out.
    QString target = url.path(QUrl::FullyEncoded);
    if (url.hasQuery())
        target += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    return target;
}

bool isEnabled()
{
    return installedSink() || environmentAsks();
}

void record(const QDateTime &at, const QString &service, const Support::FetchContext &context, Outcome outcome,
            const QString &target)
{
    if (!isEnabled())
        return;
    const QString text = line(at, service, context, outcome, target);
    if (const auto &sink = installedSink()) {
        sink(text);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

void setSink(std::function<void(const QString &line)> sink)
{
    // An empty function tests false in isEnabled() and record(), which hands the choice back to
    // the environment.
    installedSink() = std::move(sink);
}

} // namespace Velmora::Services::RequestLog
