#pragma once

#include "SearchAds/ASACredentialParser.h"
#include "SearchAds/ASAStore.h"

#include <QString>

#include <optional>

namespace Velmora::SearchAds {

// Where the user stands in connecting Apple Ads, as the help request tells it.
struct ASASetupProgress
{
    int step = 0; // 0 to 3
    bool keyGenerated = false;
    std::optional<ParsedCredentials> parsed;
    ASAStore::ConnectionState state;
    std::optional<QString> lastError;
};

inline constexpr int setupStepCount = 4;

// A Markdown request for an AI chat assistant: what Apple requires, where the user is (step, key,
// shortened ids, connection, last error) and where to read more. Never holds a key or a whole id.
QString setupHelpRequest(const ASASetupProgress &progress);

// An id as the help request shows it: "(not set)", else "SEARCHADS." with its first eight digits,
// or the first eight characters, followed by "…".
QString shownId(const std::optional<ParsedCredentials> &parsed, QString ParsedCredentials::*id);

// "not connected", "connecting", "connected" or "failed: " with the message.
QString connectionStateWord(const ASAStore::ConnectionState &state);

} // namespace Velmora::SearchAds
