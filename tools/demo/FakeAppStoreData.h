#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Velmora::Demo::FakeAppStoreData {

// A search phrase people type, and how often (relative).
struct WeightedPhrase {
    const char *text;
    int weight;
};

// One kind of app in the invented pool.
struct Topic {
    int genreId;
    const char *genre;
    QStringList products;       // product names the apps are called after
    const char *pitch;          // one line for subtitles and descriptions
    const char *detail;         // a second line for descriptions
    QList<WeightedPhrase> phrases;
};

const QList<Topic> &topics();
// Made-up studio names; apps are "<brand> <product>" and the like.
const QStringList &brands();
const QStringList &sellerSuffixes();
const QStringList &languageCodes();
// Autocomplete phrases that belong to no single topic.
const QList<WeightedPhrase> &extraPhrases();

// Review texts by tone: [0] for 1–2 stars, [1] for 3, [2] for 4–5.
struct ReviewText {
    const char *title;
    const char *content;
};
const QList<ReviewText> &reviewTexts(int tone);
const QStringList &reviewerNames();

} // namespace Velmora::Demo::FakeAppStoreData
