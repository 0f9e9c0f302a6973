#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::Demo {

// One invented App Store app.
struct FakeApp {
    qint64 trackId = 0;
    QString name;
    QString subtitle;
    QString seller;
    QString bundleId;
    int genreId = 0;
    QString genre;
    QString description;
    QString releaseNotes;
    QString version;
    double price = 0.0;
    qint64 ratingCount = 0;
    double averageRating = 0.0;
    QDateTime released;
    QDateTime updated;
    int screenshots = 0;
    int ipadScreenshots = 0;
    QStringList languages;

    bool operator==(const FakeApp &) const = default;
};

// One invented customer review.
struct FakeReview {
    QString author;
    int rating = 0;
    QString title;
    QString content;
    QDateTime updated;

    bool operator==(const FakeReview &) const = default;
};

// The invented store behind the demo server: a fixed pool of apps, one demo
// app whose place in search depends on the term, autocomplete phrases and
// review and chart feeds. Everything is derived from the inputs alone, so the
// same request always gets the same answer.
class FakeAppStoreCatalog final
{
public:
    static constexpr qint64 demoAppId = 1000001;
    static constexpr int maxResults = 200;
    static constexpr int maxHints = 10;
    static constexpr int reviewsPerPage = 10;
    static constexpr int reviewPages = 3;

    FakeAppStoreCatalog();

    const QList<FakeApp> &apps() const { return m_apps; }
    const FakeApp *app(qint64 trackId) const;
    const FakeApp &demoApp() const { return m_apps.front(); }

    // The search results for a term, best first, at most `limit` (1…200).
    // iPad searches list only the apps with iPad screenshots. `round` counts
    // earlier searches of the term when ranks are to move between measurements.
    QList<const FakeApp *> search(const QString &term, int limit, bool ipad = false, int round = 0) const;
    // Where the demo app stands in the full result list of a term (from 1) at
    // that round; none when the term does not find it (in any round).
    std::optional<int> demoPosition(const QString &term, int round = 0) const;

    // Autocomplete completions of a typed text, most asked first.
    QStringList hints(const QString &typed) const;

    // One page (from 1) of an app's reviews, newest first; empty past the last page.
    QList<FakeReview> reviews(qint64 trackId, int page) const;
    // A top chart: "topfreeapplications", "toppaidapplications" or
    // "topgrossingapplications", optionally within one genre id.
    QList<const FakeApp *> chart(const QString &feed, std::optional<int> genreId, int limit) const;

private:
    struct Phrase {
        QString text;
        int weight = 0;
    };

    // How well an app answers a term; 0 when it has nothing to do with it.
    int relevance(const FakeApp &app, const QStringList &words) const;
    QList<const FakeApp *> rankedResults(const QString &term) const;

    QList<FakeApp> m_apps;
    QList<Phrase> m_phrases;
};

// A stable 64-bit hash of a text (the same in every run, unlike qHash).
quint64 stableHash(const QString &text, quint64 salt = 0);

} // namespace Velmora::Demo
