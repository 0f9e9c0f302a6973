/*
 * Defines plain data rows that hold no logic beyond naming their fields to a visitor. The larger
 * answers are built from smaller rows: `MCPKeywordDetail` holds a keyword row with its questions,
 * competitors and requests, while `MCPSpace` holds themes, apps and the crowding with its rivals.
 * Whether a field is optional decides its place in the JSON: a plain one is required by the
 * schema, an optional one may be missing. A member that is not listed in `fields` is neither
 * encoded, decoded nor described.
 */
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::MCP {

// The rows the MCP tools answer with. Each row lists its fields once, in `fields`, for a visitor
// that encodes, decodes or describes it (MCPRowCoding.h). JSON key = field name; an absent
// optional is left out, never written as null; the encoder sorts the keys of every object.

struct MCPRequest
{
    // `requestRow` fills this row. The date is the one field that may be missing, when the request
    // has no valid date.
    QString text;
    QString app;
    qint64 rating = 0;
    std::optional<QString> date;
    bool isComplaint = false;

    // Not const, because a decoding visitor assigns to the members. The comma operators run the
    // calls from left to right, but the order does not show in the JSON, whose keys are sorted.
    template<class V> void fields(V &v)
    {
        v("text", text), v("app", app), v("rating", rating), v("date", date), v("isComplaint", isComplaint);
    }
};

// Four required strings: an empty one is still written as "", so a reader can count on the keys.
struct MCPQuestion
{
    QString question;
    QString verdict;
    QString grade;
    QString evidence;

    template<class V> void fields(V &v)
    {
        v("question", question), v("verdict", verdict), v("grade", grade), v("evidence", evidence);
    }
};

// Apart from `addedAt`, every key is required, so an app without ratings shows `ratingCount` and
// `averageRating` as 0 instead of dropping them.
struct MCPAppSummary
{
    qint64 appId = 0;
    QString name;
    QString developer;
    QString bundleId;
    QString genre;
    QString country;
    bool isTestApp = false;
    qint64 keywordCount = 0;
    qint64 ratingCount = 0;
    double averageRating = 0;
    std::optional<QString> addedAt;

    template<class V> void fields(V &v)
    {
        v("appId", appId), v("name", name), v("developer", developer), v("bundleId", bundleId), v("genre", genre),
            v("country", country), v("isTestApp", isTestApp), v("keywordCount", keywordCount),
            v("ratingCount", ratingCount), v("averageRating", averageRating), v("addedAt", addedAt);
    }
};

struct MCPKeywordRow
{
    QString term;
    QString country;
    // The optional figures keep unknown apart from zero: a demand of 0 is written as 0, an unset
    // one has no key. `competingApps` is plain and cannot express unknown.
    std::optional<qint64> demand;
    std::optional<qint64> popularity;
    std::optional<qint64> difficulty;
    std::optional<qint64> opportunity;
    std::optional<qint64> position;
    std::optional<qint64> weeklyChange;
    qint64 competingApps = 0;
    std::optional<QString> confidence;
    QString demandSource;
    // A keyword without tags gives an empty array, whereas unset notes leave no key at all. Notes
    // that are set to an empty text are still written.
    QStringList tags;
    std::optional<QString> notes;
    std::optional<QString> lastUpdatedAt;
    std::optional<qint64> estDailyDownloads;
    std::optional<double> estMonthlyRevenue;

    template<class V> void fields(V &v)
    {
        v("term", term), v("country", country), v("demand", demand), v("popularity", popularity),
            v("difficulty", difficulty), v("opportunity", opportunity), v("position", position),
            v("weeklyChange", weeklyChange), v("competingApps", competingApps), v("confidence", confidence),
            v("demandSource", demandSource), v("tags", tags), v("notes", notes), v("lastUpdatedAt", lastUpdatedAt),
            v("estDailyDownloads", estDailyDownloads), v("estMonthlyRevenue", estMonthlyRevenue);
    }
};

// The revenue is the one optional here. Changing a plain field to optional also takes its key out
// of the schema's required list.
struct MCPCompetingApp
{
    qint64 appId = 0;
    QString name;
    QString businessModel;
    QString price;
    double rating = 0;
    qint64 ratingCount = 0;
    std::optional<double> estMonthlyRevenue;

    template<class V> void fields(V &v)
    {
        v("appId", appId), v("name", name), v("businessModel", businessModel), v("price", price), v("rating", rating),
            v("ratingCount", ratingCount), v("estMonthlyRevenue", estMonthlyRevenue);
    }
};

struct MCPKeywordDetail
{
    // Nested as an object under its own key, not merged into this row, so its app-independent
    // fields are read as keyword.term, keyword.demand and so on.
    MCPKeywordRow keyword;
    QString app;
    QList<MCPQuestion> bottomLine;
    QList<MCPCompetingApp> topCompetitors;
    std::optional<double> typicalPrice;
    QList<MCPRequest> userRequests;
    // A bare number; the points themselves are not part of this row.
    qint64 historyPoints = 0;

    template<class V> void fields(V &v)
    {
        v("keyword", keyword), v("app", app), v("bottomLine", bottomLine), v("topCompetitors", topCompetitors),
            v("typicalPrice", typicalPrice), v("userRequests", userRequests), v("historyPoints", historyPoints);
    }
};

// `snapshotPoint` fills this row. Positions count from 1, so a snapshot with position 0 and demand
// -1 is written with neither key.
struct MCPSnapshotPoint
{
    std::optional<QString> date;
    std::optional<qint64> position;
    std::optional<qint64> demand;
    std::optional<qint64> popularity;
    std::optional<qint64> difficulty;
    qint64 competingApps = 0;

    template<class V> void fields(V &v)
    {
        v("date", date), v("position", position), v("demand", demand), v("popularity", popularity),
            v("difficulty", difficulty), v("competingApps", competingApps);
    }
};

// Has the fields of `MCPCompetingApp` plus `keywordsRankedIn`. The two stay separate types because
// a schema allows no keys beyond those its row lists.
struct MCPSpaceApp
{
    qint64 appId = 0;
    QString name;
    QString businessModel;
    QString price;
    double rating = 0;
    qint64 ratingCount = 0;
    qint64 keywordsRankedIn = 0;
    std::optional<double> estMonthlyRevenue;

    template<class V> void fields(V &v)
    {
        v("appId", appId), v("name", name), v("businessModel", businessModel), v("price", price), v("rating", rating),
            v("ratingCount", ratingCount), v("keywordsRankedIn", keywordsRankedIn),
            v("estMonthlyRevenue", estMonthlyRevenue);
    }
};

struct MCPRival
{
    qint64 appId = 0;
    QString name;
    QString businessModel;
    QString price;
    qint64 keywordsShared = 0;
    // The pace, its basis and the momentum are optional independently of one another; nothing in
    // the row ties them together, so a reader must check each one.
    std::optional<double> ratingsPerDay;
    std::optional<QString> momentumBasis;
    std::optional<QString> momentum;
    std::optional<double> estMonthlyRevenue;

    template<class V> void fields(V &v)
    {
        v("appId", appId), v("name", name), v("businessModel", businessModel), v("price", price),
            v("keywordsShared", keywordsShared), v("ratingsPerDay", ratingsPerDay), v("momentumBasis", momentumBasis),
            v("momentum", momentum), v("estMonthlyRevenue", estMonthlyRevenue);
    }
};

// The counts are stored separately from `rivals` and are not derived from its length, so whoever
// fills the row has to keep them consistent.
struct MCPCrowding
{
    qint64 appsDoingTheSameThing = 0;
    qint64 consideredFromSpace = 0;
    qint64 growing = 0;
    qint64 stalled = 0;
    std::optional<qint64> yourPosition;
    bool purposeJudged = false;
    QString verdict;
    QList<MCPRival> rivals;

    template<class V> void fields(V &v)
    {
        v("appsDoingTheSameThing", appsDoingTheSameThing), v("consideredFromSpace", consideredFromSpace),
            v("growing", growing), v("stalled", stalled), v("yourPosition", yourPosition),
            v("purposeJudged", purposeJudged), v("verdict", verdict), v("rivals", rivals);
    }
};

// `themeRow` copies the full count into `mentions` but passes on at most four examples: a theme
// with count 9 and six examples has mentions 9 and four entries. The length of the list is
// therefore no substitute for the count.
struct MCPTheme
{
    QString title;
    qint64 mentions = 0;
    qint64 appCount = 0;
    bool buildable = false;
    QList<MCPRequest> examples;

    template<class V> void fields(V &v)
    {
        v("title", title), v("mentions", mentions), v("appCount", appCount), v("buildable", buildable),
            v("examples", examples);
    }
};

struct MCPSpace
{
    QString app;
    qint64 keywordsAggregated = 0;
    std::optional<qint64> estDailyDownloads;
    std::optional<double> estMonthlyRevenue;
    // Both theme lists hold the same row type, so the key alone tells a reader which group a theme
    // belongs to.
    QList<MCPTheme> openingsYouCouldBuild;
    QList<MCPTheme> grievancesWithIncumbents;
    QList<MCPSpaceApp> whoOwnsThisSpace;
    // When unset, the whole object is missing. `crowding` is plain and is written even if it still
    // has its default values.
    std::optional<MCPSpaceApp> yourApp;
    MCPCrowding crowding;

    template<class V> void fields(V &v)
    {
        v("app", app), v("keywordsAggregated", keywordsAggregated), v("estDailyDownloads", estDailyDownloads),
            v("estMonthlyRevenue", estMonthlyRevenue), v("openingsYouCouldBuild", openingsYouCouldBuild),
            v("grievancesWithIncumbents", grievancesWithIncumbents), v("whoOwnsThisSpace", whoOwnsThisSpace),
            v("yourApp", yourApp), v("crowding", crowding);
    }
};

// No field is optional, so false and 0 are written out and a missing key is not a way to say no.
struct MCPSuggestion
{
    QString term;
    qint64 strength = 0;
    bool fromListing = false;
    bool alreadyTracked = false;

    template<class V> void fields(V &v)
    {
        v("term", term), v("strength", strength), v("fromListing", fromListing), v("alreadyTracked", alreadyTracked);
    }
};

} // namespace Velmora::MCP
