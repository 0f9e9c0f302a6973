#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace Velmora::Services {

struct WordNeighbour
{
    QString word;
    double distance = 0.0; // cosine distance, 0 = same direction

    bool operator==(const WordNeighbour &) const = default;
};

// A word embedding able to list a word's nearest neighbours, closest first.
class WordEmbedding
{
public:
    virtual ~WordEmbedding() = default;
    virtual QList<WordNeighbour> neighbours(const QString &word, int maxCount) const = 0;
};

// Access to the platform's English word embedding. Linux ships none, so `english()` gives null
// unless a provider is installed (tests do).
class WordEmbeddings final
{
public:
    using Provider = std::function<std::shared_ptr<WordEmbedding>()>;

    WordEmbeddings() = delete;

    // Obtained afresh on every call; null when there is no English embedding.
    static std::shared_ptr<WordEmbedding> english();
    // An empty provider restores the platform's (none on Linux).
    static void setEnglishProvider(Provider provider);
};

} // namespace Velmora::Services
