#pragma once

#include "Model/AppStoreApp.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace Velmora::Research {

// An app that shows up in the search results of a tracked app's terms.
struct Competitor
{
    Model::AppStoreApp app;          // as the first result list that held it gave it
    int appearances = 0;             // searched terms whose results held it
    QStringList sharedKeywords;      // those terms, each once, in ascending string order
    int bestPosition = 0;            // best 1-based place it reached in any of those lists

    bool operator==(const Competitor &) const = default;

    qint64 id() const { return app.trackId; }
    // The share of `terms` searched terms it showed up in, in percent, halves rounded away from zero;
    // 0 for no terms.
    int sharePercent(int terms) const;

    // {"app", "appearances", "sharedKeywords", "bestPosition"}, all required when read.
    QJsonObject toJson() const;
    // Throws Support::JsonDecodeError or iTunesError (the app record) when the object is not one.
    static Competitor fromJson(const QJsonObject &object);
};

// An app's competitors as the derived cache keeps them, with the number of terms searched.
struct CompetitorBundle
{
    QList<Competitor> competitors;
    int termsUsed = 0;

    bool operator==(const CompetitorBundle &) const = default;

    // {"competitors", "termsUsed"}, both required when read.
    QJsonObject toJson() const;
    static CompetitorBundle fromJson(const QJsonObject &object);
};

} // namespace Velmora::Research
