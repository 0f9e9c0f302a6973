#pragma once

#include <QUrl>

namespace Velmora::Services {

// Base addresses of the App Store services. Each can be replaced through the
// environment, so tests and demos can use a local server:
//   VELMORA_ITUNES_URL  search, lookup, review and chart feeds (https://itunes.apple.com)
//   VELMORA_HINTS_URL   autocomplete hints (https://search.itunes.apple.com)
//   VELMORA_APPS_URL    product pages (https://apps.apple.com)
// A base may carry a path prefix; the services' own paths are appended to it.
struct AppStoreEndpoints {
    QUrl itunes;
    QUrl hints;
    QUrl apps;

    static AppStoreEndpoints fromEnvironment();
    // Every service at the same base (tests with one fake server).
    static AppStoreEndpoints allAt(const QUrl &base) { return {base, base, base}; }

    bool operator==(const AppStoreEndpoints &) const = default;
};

} // namespace Velmora::Services
