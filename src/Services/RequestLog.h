#pragma once

#include "Support/FetchContext.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>

namespace Velmora::Services {

// A line for every App Store request, so one can read what was asked and when: its time, service,
// priority, the store and operation that asked, whether it went out or was answered from a cache or
// by a request already on its way, and its path. Written to standard error while the environment
// variable VELMORA_REQUEST_LOG is set to anything but "0" or empty. Main thread.
namespace RequestLog {

enum class Outcome { sent, cache, joined };

// "2026-03-01T12:00:03.334Z search background AppStore.refresh sent /search?term=habit&…".
QString line(const QDateTime &at, const QString &service, const Support::FetchContext &context, Outcome outcome,
             const QString &target);

// The path and query of a request, as sent.
QString targetOf(const QUrl &url);

// Whether lines are written at all (the environment variable, or a sink installed).
bool isEnabled();
// Writes one line when enabled.
void record(const QDateTime &at, const QString &service, const Support::FetchContext &context, Outcome outcome,
            const QString &target);

// Sends the lines to `sink` instead (tests); an empty one goes back to the environment's choice.
void setSink(std::function<void(const QString &line)> sink);

} // namespace RequestLog

} // namespace Velmora::Services
