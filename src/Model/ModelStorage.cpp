/*
 * Keeps the models in one SQLite database: it creates and upgrades the tables, reads rows into
 * plain data and writes changed objects back. An older file goes through migrate, then
 * summariseHistories, then load, because load selects weekly_change, which the first adds and the
 * second fills. Snapshots stay out of load and are fetched one keyword at a time by loadSnapshots.
 * A save runs between begin and commit, with rollback after a failure; a failing step returns
 * false and leaves its message in error. Saves reuse statements kept in m_statements, while the
 * static methods prepare short-lived ones.
 */
#include "Model/ModelStorage.h"

#include "Model/ModelContainer.h"
#include "Model/SqliteStatement.h"

#include <QRegularExpression>
#include <QSet>
#include <QVersionNumber>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sqlite3.h>
#include <unistd.h>
#include <utility>

namespace Velmora::Model {

namespace {

// The three statements, bindTrackedApp and readTrackedApp share this column order and count
// positions instead of using names. A new column must go into all of them at the same place, and
// into schemaSql and a migration step, or values land in the wrong columns.
constexpr const char *trackedAppSelect = "SELECT id, track_id, name, seller_name, bundle_id, genre, icon_url, rating_count, average_rating, formatted_price, app_description, is_test, device_label, country_code, country_override, date_added, sort_index FROM tracked_app ORDER BY id";
constexpr const char *trackedAppInsert = "INSERT INTO tracked_app (id, track_id, name, seller_name, bundle_id, genre, icon_url, rating_count, average_rating, formatted_price, app_description, is_test, device_label, country_code, country_override, date_added, sort_index) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The id moves to the end as the WHERE parameter, so the fields start at parameter 1 here and at 2
// in the insert.
constexpr const char *trackedAppUpdate = "UPDATE tracked_app SET track_id = ?, name = ?, seller_name = ?, bundle_id = ?, genre = ?, icon_url = ?, rating_count = ?, average_rating = ?, formatted_price = ?, app_description = ?, is_test = ?, device_label = ?, country_code = ?, country_override = ?, date_added = ?, sort_index = ? WHERE id = ?";
// Number of columns bindTrackedApp fills, without the id. In the update they take parameters 1 to
// 16, which puts the id at 16 + 1 = 17.
constexpr int trackedAppFieldCount = 16;
// weekly_change comes last, outside the fields of readKeyword: id is column 0, app_id 1, the
// fields 2 to 16 and weekly_change 17. weekly_change_known is not selected, so a keyword whose
// change has not been worked out yet reads just like one that has none.
constexpr const char *keywordSelect = "SELECT id, app_id, text, notes, tags, country_code, date_added, current_position, current_popularity, current_demand, current_difficulty, current_confidence, current_demand_source, current_ads_impressions, ranked_apps_total, ranked_app_icons, last_updated, weekly_change FROM keyword ORDER BY id";
// The literal 1 marks the weekly change as worked out, because write binds its value in the same
// row; summariseHistories then passes the keyword by.
constexpr const char *keywordInsert = "INSERT INTO keyword (id, app_id, text, notes, tags, country_code, date_added, current_position, current_popularity, current_demand, current_difficulty, current_confidence, current_demand_source, current_ads_impressions, ranked_apps_total, ranked_app_icons, last_updated, weekly_change, weekly_change_known) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)";
constexpr const char *keywordUpdate = "UPDATE keyword SET app_id = ?, text = ?, notes = ?, tags = ?, country_code = ?, date_added = ?, current_position = ?, current_popularity = ?, current_demand = ?, current_difficulty = ?, current_confidence = ?, current_demand_source = ?, current_ads_impressions = ?, ranked_apps_total = ?, ranked_app_icons = ?, last_updated = ?, weekly_change = ?, weekly_change_known = 1 WHERE id = ?";
// Counts only what bindKeyword fills; id, app_id and weekly_change are bound apart from it.
constexpr int keywordFieldCount = 15;
constexpr const char *rankSnapshotSelect = "SELECT id, keyword_id, date, position, popularity, demand, relevance, confidence, demand_source, difficulty, ranked_apps_total FROM rank_snapshot WHERE keyword_id = ? ORDER BY id";
constexpr const char *rankSnapshotInsert = "INSERT INTO rank_snapshot (id, keyword_id, date, position, popularity, demand, relevance, confidence, demand_source, difficulty, ranked_apps_total) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char *rankSnapshotUpdate = "UPDATE rank_snapshot SET keyword_id = ?, date = ?, position = ?, popularity = ?, demand = ?, relevance = ?, confidence = ?, demand_source = ?, difficulty = ?, ranked_apps_total = ? WHERE id = ?";
// Leaves out id and keyword_id. In the update keyword_id is parameter 1, the fields are 2 to 10
// and the id is 9 + 2 = 11.
constexpr int rankSnapshotFieldCount = 9;
constexpr const char *appRatingSnapshotSelect = "SELECT id, app_id, country_code, date, score, model_version, audience, standing, momentum, quality, reach, listing, rating_count, best_chart_rank, band, ratings_per_day, checks_passing, checks_assessed FROM app_rating_snapshot ORDER BY id";
constexpr const char *appRatingSnapshotInsert = "INSERT INTO app_rating_snapshot (id, app_id, country_code, date, score, model_version, audience, standing, momentum, quality, reach, listing, rating_count, best_chart_rank, band, ratings_per_day, checks_passing, checks_assessed) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char *appRatingSnapshotUpdate = "UPDATE app_rating_snapshot SET app_id = ?, country_code = ?, date = ?, score = ?, model_version = ?, audience = ?, standing = ?, momentum = ?, quality = ?, reach = ?, listing = ?, rating_count = ?, best_chart_rank = ?, band = ?, ratings_per_day = ?, checks_passing = ?, checks_assessed = ? WHERE id = ?";
// Includes app_id, which is a plain field of the data here and not an owner bound separately, so
// the update has the id at 17 + 1 = 18.
constexpr int appRatingSnapshotFieldCount = 17;
// IMMEDIATE takes the write lock at the start, so a competing writer shows up here and not halfway
// through the save.
constexpr const char *beginSql = "BEGIN IMMEDIATE";
// Foreign keys are then checked at COMMIT and not after each statement, so a keyword may be
// written before the app it points to. SQLite drops the setting when the transaction ends, so it
// has to follow each BEGIN that needs it.
constexpr const char *deferLinksSql = "PRAGMA defer_foreign_keys = ON";
constexpr const char *commitSql = "COMMIT";

constexpr const char *schemaSql =
    "CREATE TABLE tracked_app (\n"
    "    id INTEGER PRIMARY KEY,\n"
    "    track_id INTEGER NOT NULL,\n"
    "    name TEXT NOT NULL,\n"
    "    seller_name TEXT NOT NULL,\n"
    "    bundle_id TEXT NOT NULL,\n"
    "    genre TEXT NOT NULL,\n"
    "    icon_url TEXT NOT NULL,\n"
    "    rating_count INTEGER NOT NULL,\n"
    "    average_rating REAL NOT NULL,\n"
    "    formatted_price TEXT NOT NULL,\n"
    "    app_description TEXT NOT NULL,\n"
    "    is_test INTEGER NOT NULL,\n"
    "    device_label TEXT NOT NULL,\n"
    "    country_code TEXT NOT NULL,\n"
    "    country_override TEXT,\n"
    "    date_added INTEGER,\n"
    "    sort_index INTEGER NOT NULL,\n"
    "    UNIQUE (track_id)\n"
    ");\n"
    "CREATE TABLE keyword (\n"
    "    id INTEGER PRIMARY KEY,\n"
    "    app_id INTEGER REFERENCES tracked_app(id) ON DELETE CASCADE,\n"
    "    text TEXT NOT NULL,\n"
    "    notes TEXT NOT NULL,\n"
    "    tags TEXT NOT NULL,\n"
    "    country_code TEXT NOT NULL,\n"
    "    date_added INTEGER,\n"
    "    current_position INTEGER NOT NULL,\n"
    "    current_popularity INTEGER NOT NULL,\n"
    "    current_demand INTEGER NOT NULL,\n"
    "    current_difficulty INTEGER NOT NULL,\n"
    "    current_confidence INTEGER NOT NULL,\n"
    "    current_demand_source TEXT NOT NULL,\n"
    "    current_ads_impressions INTEGER NOT NULL,\n"
    "    ranked_apps_total INTEGER NOT NULL,\n"
    "    ranked_app_icons TEXT NOT NULL,\n"
    "    last_updated INTEGER,\n"
    "    weekly_change INTEGER,\n"
    "    weekly_change_known INTEGER NOT NULL DEFAULT 0\n"
    ");\n"
    "CREATE TABLE rank_snapshot (\n"
    "    id INTEGER PRIMARY KEY,\n"
    "    keyword_id INTEGER REFERENCES keyword(id) ON DELETE CASCADE,\n"
    "    date INTEGER,\n"
    "    position INTEGER NOT NULL,\n"
    "    popularity INTEGER NOT NULL,\n"
    "    demand INTEGER NOT NULL,\n"
    "    relevance INTEGER NOT NULL,\n"
    "    confidence INTEGER NOT NULL,\n"
    "    demand_source TEXT NOT NULL,\n"
    "    difficulty INTEGER NOT NULL,\n"
    "    ranked_apps_total INTEGER NOT NULL\n"
    ");\n"
    "CREATE TABLE app_rating_snapshot (\n"
    "    id INTEGER PRIMARY KEY,\n"
    "    app_id INTEGER NOT NULL,\n"
    "    country_code TEXT NOT NULL,\n"
    "    date INTEGER,\n"
    "    score INTEGER NOT NULL,\n"
    "    model_version INTEGER NOT NULL,\n"
    "    audience INTEGER NOT NULL,\n"
    "    standing INTEGER NOT NULL,\n"
    "    momentum INTEGER NOT NULL,\n"
    "    quality INTEGER NOT NULL,\n"
    "    reach INTEGER NOT NULL,\n"
    "    listing INTEGER NOT NULL,\n"
    "    rating_count INTEGER NOT NULL,\n"
    "    best_chart_rank INTEGER NOT NULL,\n"
    "    band TEXT NOT NULL,\n"
    "    ratings_per_day REAL NOT NULL,\n"
    "    checks_passing INTEGER NOT NULL,\n"
    "    checks_assessed INTEGER NOT NULL\n"
    ");\n"
    "CREATE INDEX keyword_app ON keyword (app_id);\n"
    "CREATE INDEX rank_snapshot_keyword ON rank_snapshot (keyword_id);\n"
    "CREATE INDEX app_rating_snapshot_app ON app_rating_snapshot (app_id, country_code, model_version);\n"
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);\n";

// Fills 16 parameters from first on, in the column order of the statements above. SQLite numbers
// parameters from 1, so first is 2 in the insert, after the id, and 1 in the update.
void bindTrackedApp(SqliteStatement &statement, int first, const TrackedApp::Data &data)
{
    statement.bindInt64(first + 0, data.trackId);
    statement.bindText(first + 1, data.name);
    statement.bindText(first + 2, data.sellerName);
    statement.bindText(first + 3, data.bundleId);
    statement.bindText(first + 4, data.genre);
    statement.bindText(first + 5, data.iconURL);
    statement.bindInt(first + 6, data.ratingCount);
    statement.bindDouble(first + 7, data.averageRating);
    statement.bindText(first + 8, data.formattedPrice);
    statement.bindText(first + 9, data.appDescription);
    statement.bindBool(first + 10, data.isTest);
    statement.bindText(first + 11, data.deviceLabel);
    statement.bindText(first + 12, data.countryCode);
    // The column may be NULL, which keeps "no override" apart from an override that is an empty
    // text.
    statement.bindOptionalText(first + 13, data.countryOverride);
    statement.bindDate(first + 14, data.dateAdded);
    statement.bindInt(first + 15, data.sortIndex);
}

// Mirror of bindTrackedApp with the same offsets. Result columns count from 0, unlike parameters,
// so with the id in column 0 the caller passes first = 1.
TrackedApp::Data readTrackedApp(const SqliteStatement &statement, int first)
{
    TrackedApp::Data data;
    data.trackId = statement.readInt64(first + 0);
    data.name = statement.readText(first + 1);
    data.sellerName = statement.readText(first + 2);
    data.bundleId = statement.readText(first + 3);
    data.genre = statement.readText(first + 4);
    data.iconURL = statement.readText(first + 5);
    data.ratingCount = statement.readInt(first + 6);
    data.averageRating = statement.readDouble(first + 7);
    data.formattedPrice = statement.readText(first + 8);
    data.appDescription = statement.readText(first + 9);
    data.isTest = statement.readBool(first + 10);
    data.deviceLabel = statement.readText(first + 11);
    data.countryCode = statement.readText(first + 12);
    data.countryOverride = statement.readOptionalText(first + 13);
    data.dateAdded = statement.readDate(first + 14);
    data.sortIndex = statement.readInt(first + 15);
    return data;
}

// Leaves the app and the weekly change to the caller, because neither is part of Keyword::Data:
// one comes from the object's link, the other from its history.
void bindKeyword(SqliteStatement &statement, int first, const Keyword::Data &data)
{
    statement.bindText(first + 0, data.text);
    statement.bindText(first + 1, data.notes);
    // The whole list goes into one TEXT column, so the form bindList gives it must be the one
    // readList takes apart.
    statement.bindList(first + 2, data.tags);
    statement.bindText(first + 3, data.countryCode);
    statement.bindDate(first + 4, data.dateAdded);
    statement.bindInt(first + 5, data.currentPosition);
    statement.bindInt(first + 6, data.currentPopularity);
    statement.bindInt(first + 7, data.currentDemand);
    statement.bindInt(first + 8, data.currentDifficulty);
    statement.bindInt(first + 9, data.currentConfidence);
    statement.bindText(first + 10, data.currentDemandSource);
    statement.bindInt(first + 11, data.currentAdsImpressions);
    statement.bindInt(first + 12, data.rankedAppsTotal);
    statement.bindList(first + 13, data.rankedAppIcons);
    statement.bindOptionalDate(first + 14, data.lastUpdated);
}

// Must keep the offsets of bindKeyword. load passes first = 2, as the id and app_id come before
// the fields.
Keyword::Data readKeyword(const SqliteStatement &statement, int first)
{
    Keyword::Data data;
    data.text = statement.readText(first + 0);
    data.notes = statement.readText(first + 1);
    data.tags = statement.readList(first + 2);
    data.countryCode = statement.readText(first + 3);
    data.dateAdded = statement.readDate(first + 4);
    data.currentPosition = statement.readInt(first + 5);
    data.currentPopularity = statement.readInt(first + 6);
    data.currentDemand = statement.readInt(first + 7);
    data.currentDifficulty = statement.readInt(first + 8);
    data.currentConfidence = statement.readInt(first + 9);
    data.currentDemandSource = statement.readText(first + 10);
    data.currentAdsImpressions = statement.readInt(first + 11);
    data.rankedAppsTotal = statement.readInt(first + 12);
    data.rankedAppIcons = statement.readList(first + 13);
    data.lastUpdated = statement.readOptionalDate(first + 14);
    return data;
}

// Takes the point itself, through its accessors, while the other bind functions take a Data
// struct. Its read side is the call to RankSnapshot::fromStored in loadSnapshots, which has to
// change together with this.
void bindRankSnapshot(SqliteStatement &statement, int first, const RankSnapshot &point)
{
    // A point without a date is stored as NULL and not as 0, because 0 milliseconds is a real
    // moment. loadSnapshots passes the same distinction back as a flag.
    if (const auto date = point.dateMSecs())
        statement.bindInt64(first + 0, *date);
    else
        statement.bindNull(first + 0);
    statement.bindInt(first + 1, point.position());
    statement.bindInt(first + 2, point.popularity());
    statement.bindInt(first + 3, point.demand());
    statement.bindInt(first + 4, point.relevance());
    statement.bindInt(first + 5, point.confidence());
    statement.bindText(first + 6, point.demandSource());
    statement.bindInt(first + 7, point.difficulty());
    statement.bindInt(first + 8, point.rankedAppsTotal());
}

// The app id is taken from the data as it stands, without the liveId check a keyword's owner gets,
// so a rating keeps its app id even when that app is gone.
void bindAppRatingSnapshot(SqliteStatement &statement, int first, const AppRatingSnapshot::Data &data)
{
    statement.bindInt64(first + 0, data.appId);
    statement.bindText(first + 1, data.countryCode);
    statement.bindDate(first + 2, data.date);
    statement.bindInt(first + 3, data.score);
    statement.bindInt(first + 4, data.modelVersion);
    statement.bindInt(first + 5, data.audience);
    statement.bindInt(first + 6, data.standing);
    statement.bindInt(first + 7, data.momentum);
    statement.bindInt(first + 8, data.quality);
    statement.bindInt(first + 9, data.reach);
    statement.bindInt(first + 10, data.listing);
    statement.bindInt(first + 11, data.ratingCount);
    statement.bindInt(first + 12, data.bestChartRank);
    statement.bindText(first + 13, data.band);
    statement.bindDouble(first + 14, data.ratingsPerDay);
    statement.bindInt(first + 15, data.checksPassing);
    statement.bindInt(first + 16, data.checksAssessed);
}

// Mirror of bindAppRatingSnapshot; here app_id is field 0, so it comes from column 1 when the id
// is in column 0.
AppRatingSnapshot::Data readAppRatingSnapshot(const SqliteStatement &statement, int first)
{
    AppRatingSnapshot::Data data;
    data.appId = statement.readInt64(first + 0);
    data.countryCode = statement.readText(first + 1);
    data.date = statement.readDate(first + 2);
    data.score = statement.readInt(first + 3);
    data.modelVersion = statement.readInt(first + 4);
    data.audience = statement.readInt(first + 5);
    data.standing = statement.readInt(first + 6);
    data.momentum = statement.readInt(first + 7);
    data.quality = statement.readInt(first + 8);
    data.reach = statement.readInt(first + 9);
    data.listing = statement.readInt(first + 10);
    data.ratingCount = statement.readInt(first + 11);
    data.bestChartRank = statement.readInt(first + 12);
    data.band = statement.readText(first + 13);
    data.ratingsPerDay = statement.readDouble(first + 14);
    data.checksPassing = statement.readInt(first + 15);
    data.checksAssessed = statement.readInt(first + 16);
    return data;
}

} // namespace

namespace {

// The word in what completes the sentence and must fit before "the workspace": "save", "read" or
// "delete from".
QString failure(const SqliteStatement &statement, const char *what)
{
    return QStringLiteral("Could not %1 the workspace: %2.").arg(QLatin1String(what), statement.errorText());
}

// A list that cannot even be asked for: the file lacks a column or a table that this version reads
// (edited by hand, or cut short by another tool). SQLite's "no such column: notes" becomes a sentence
// with what to do.
QString unreadableShape(const QString &sqliteText)
{
    // Compiled once and kept. For "no such column: notes" the first group is "column" and the
    // second "notes"; a message of another kind does not match and is shown as SQLite wrote it.
    static const QRegularExpression missing(QStringLiteral("^no such (column|table): (\\S+)"));
    const QRegularExpressionMatch match = missing.match(sqliteText);
    // The two captures are filled in by one arg call, so a percent sign in a column name cannot be
    // taken for the next placeholder.
    const QString why = match.hasMatch()
                            ? QStringLiteral("it has no %1 \u201C%2\u201D, which this version of Velmora reads")
                                  .arg(match.captured(1), match.captured(2))
                            : sqliteText;
    return QStringLiteral("The workspace file is damaged or unreadable: %1. Velmora left it untouched; restore it "
                          "from a backup, or move it away to start with an empty workspace.")
        .arg(why);
}

// Gives the id to store as the owner, or 0 when the link should not reach the database. The object
// in of must not be null; the owner may be.
PersistentId liveId(const ModelObject *owner, const ModelObject *of)
{
    // A deleted owner loses its row at the save, and one in another context, or in none, need not
    // have a row here. Storing its id would leave a reference to nothing, which the foreign key
    // forbids.
    if (!owner || owner->isDeleted() || owner->modelContext() != of->modelContext())
        return 0;
    return owner->persistentId();
}

// Turns the "no owner" id 0 into NULL. SQLite does not check a NULL foreign key, whereas a stored
// 0 would have to name an existing row.
void bindOwner(SqliteStatement &statement, int index, PersistentId owner)
{
    if (owner > 0)
        statement.bindInt64(index, owner);
    else
        statement.bindNull(index);
}

// Undoes bindOwner, so NULL comes back as 0.
PersistentId readOwner(const SqliteStatement &statement, int column)
{
    return statement.isNull(column) ? 0 : statement.readInt64(column);
}

// An absent value becomes NULL and so stays different from a 0, which for a weekly change means
// that nothing moved.
void bindOptionalInt(SqliteStatement &statement, int index, std::optional<int> value)
{
    if (value)
        statement.bindInt(index, *value);
    else
        statement.bindNull(index);
}

std::optional<int> readOptionalInt(const SqliteStatement &statement, int column)
{
    return statement.isNull(column) ? std::nullopt : std::optional<int>(statement.readInt(column));
}

// Equal texts read from many rows (storefront codes, demand sources, tags, the icons of apps that rank
// for many of an app's terms) share one copy: a workspace of 100,000 keywords held each of them once
// per keyword.
class SharedTexts
{
public:
    // Swaps the text for the copy met first. QString shares its data when assigned, so the
    // duplicate's own buffer is freed and both rows point to the same one.
    void share(QString &text)
    {
        // An empty text has nothing worth sharing, so it skips the lookup.
        if (text.isEmpty())
            return;
        const auto found = m_texts.constFind(text);
        if (found != m_texts.cend())
            text = *found;
        else
            m_texts.insert(text);
    }
    // A list equal to one read before (the same leading apps of two terms) is that list.
    void share(QStringList &texts)
    {
        if (texts.isEmpty())
            return;
        // Equality covers both the entries and their order, so the same tags in another order
        // count as a separate list.
        const auto found = m_lists.constFind(texts);
        if (found != m_lists.cend()) {
            texts = *found;
            return;
        }
        // A new list can still hold texts seen in other lists, so its entries are shared one by
        // one. Their content stays equal, and the list is stored only afterwards, so the kept copy
        // holds the shared texts.
        for (QString &text : texts)
            share(text);
        m_lists.insert(texts);
    }

private:
    // Needed only while reading: the rows hold their own references, so the shared data outlives
    // these sets.
    QSet<QString> m_texts;
    QSet<QStringList> m_lists;
};

// `countSql` counts the rows first, so the list is allocated once: grown row by row, it moved every row
// already read at each step, a tenth of the time to open a large workspace.
template<class Row, class Read>
bool readAll(sqlite3 *db, const char *countSql, const char *sql, QList<Row> *rows, Read read, QString *error)
{
    // Only a hint for the allocation. If the count fails, nothing is reserved and the SELECT below
    // reports the error.
    SqliteStatement count(db, countSql);
    if (count.next())
        rows->reserve(rows->size() + qsizetype(count.readInt64(0)));
    SqliteStatement statement(db, sql);
    // Failing here means that SQLite could not prepare the SELECT, for instance because a column
    // is missing. This is a matter of the file's shape, so it gets the longer message.
    if (!statement.isValid()) {
        *error = unreadableShape(statement.errorText());
        return false;
    }
    while (statement.next())
        rows->append(read(statement));
    // next() returns false both at the end and on an error, and only SQLITE_DONE means that all
    // rows were read. Without this check a read broken off halfway would pass for a complete,
    // shorter list.
    if (statement.errorCode() != SQLITE_DONE) {
        *error = failure(statement, "read");
        return false;
    }
    return true;
}

} // namespace

// Keeps the connection without opening it; statements are prepared later, at their first use.
ModelStorage::ModelStorage(sqlite3 *db)
    : m_db(db)
{
}

ModelStorage::~ModelStorage() = default;

// Creates the tables and records the schema version in one transaction, so a failure between the
// two cannot leave tables without a version beside them.
bool ModelStorage::createSchema(sqlite3 *db, QString *error)
{
    // Nothing has begun if this fails, so there is nothing to roll back.
    if (!sqliteExec(db, "BEGIN IMMEDIATE", error))
        return false;
    bool ok = sqliteExec(db, schemaSql, error);
    if (ok) {
        // This is the row that migrate later updates with a plain UPDATE, so it has to exist from
        // the start.
        SqliteStatement meta(db, "INSERT INTO meta (key, value) VALUES ('schemaVersion', ?)");
        meta.bindText(1, QString::fromLatin1(ModelContainer::schemaVersion));
        ok = meta.run();
        if (!ok)
            *error = meta.errorText();
    }
    if (ok)
        ok = sqliteExec(db, "COMMIT", error);
    // Also reached when COMMIT itself failed. The null pointer leaves the first error in place,
    // whatever ROLLBACK reports.
    if (!ok)
        sqliteExec(db, "ROLLBACK", nullptr);
    return ok;
}

namespace {

// One step of the stored layout, from one version to the next.
struct MigrationStep
{
    // Compared with the version the file has reached; to is what the meta table holds once sql has
    // run.
    const char *from;
    const char *to;
    const char *sql;
};

// The steps form a chain: the to of one must be the from of the next, up to
// ModelContainer::schemaVersion, and each must lead to a higher version, or the loops in
// canMigrate and migrate would not end. The default 0 of weekly_change_known applies to the rows
// already there, which is how summariseHistories finds them.
constexpr MigrationStep migrationSteps[] = {
    // Keywords keep their weekly change, so the keyword list needs no history at start.
    {"1.0.0", "1.1.0",
     "ALTER TABLE keyword ADD COLUMN weekly_change INTEGER;"
     "ALTER TABLE keyword ADD COLUMN weekly_change_known INTEGER NOT NULL DEFAULT 0"},
};

// Runs work between BEGIN and COMMIT and rolls back if either work or COMMIT fails. work must set
// the error itself before it returns false, and must not begin or end a transaction of its own.
bool inTransaction(sqlite3 *db, const std::function<bool(QString *)> &work, QString *error)
{
    if (!sqliteExec(db, "BEGIN IMMEDIATE", error))
        return false;
    if (work(error) && sqliteExec(db, "COMMIT", error))
        return true;
    // Passes no error pointer, so the message of the failed step survives.
    sqliteExec(db, "ROLLBACK", nullptr);
    return false;
}

} // namespace

namespace {

// Finds the step that starts at exactly this version, or null when there is none. Versions between
// two steps are not rounded to the nearest.
const MigrationStep *stepFrom(const QVersionNumber &version)
{
    for (const MigrationStep &step : migrationSteps) {
        // Compared as version numbers and not as text, so that 1.10.0 would count as later than
        // 1.9.0.
        if (QVersionNumber::fromString(QString::fromLatin1(step.from)) == version)
            return &step;
    }
    return nullptr;
}

} // namespace

// Walks the same chain as migrate without touching a database, so a caller can learn beforehand
// whether a file can be brought up to date. With a target of 1.1.0, a file at 1.0.0 takes one step
// and gives true.
bool ModelStorage::canMigrate(const QString &version)
{
    const QVersionNumber target = QVersionNumber::fromString(QString::fromLatin1(ModelContainer::schemaVersion));
    QVersionNumber current = QVersionNumber::fromString(version);
    // A version equal to the target or above it skips the loop and gives true, as there is no step
    // to take.
    while (current < target) {
        const MigrationStep *step = stepFrom(current);
        // Text that holds no version parses to an empty number, which sorts below the target and
        // matches no step, so it ends here too.
        if (!step)
            return false;
        current = QVersionNumber::fromString(QString::fromLatin1(step->to));
    }
    return true;
}

// Brings the file up one step at a time, each in its own transaction. If a later step fails, the
// earlier ones stay, and the next attempt goes on from the version they recorded.
bool ModelStorage::migrate(sqlite3 *db, const QString &version, QString *error)
{
    const QVersionNumber target = QVersionNumber::fromString(QString::fromLatin1(ModelContainer::schemaVersion));
    QVersionNumber current = QVersionNumber::fromString(version);
    while (current < target) {
        const MigrationStep *step = stepFrom(current);
        if (!step) {
            *error = QStringLiteral("this version of Velmora cannot bring schema %1 up to date").arg(current.toString());
            return false;
        }
        // SQLite can roll back ALTER TABLE, so the new columns and the new version number appear
        // together or not at all. Otherwise a step could run twice and fail on a column that
        // already exists.
        const bool ok = inTransaction(
            db,
            [db, step](QString *stepError) {
                if (!sqliteExec(db, step->sql, stepError))
                    return false;
                // Runs after the layout change but inside the same transaction; step->to is also
                // where the loop goes on.
                SqliteStatement mark(db, "UPDATE meta SET value = ? WHERE key = 'schemaVersion'");
                mark.bindText(1, QString::fromLatin1(step->to));
                if (mark.run())
                    return true;
                *stepError = mark.errorText();
                return false;
            },
            error);
        if (!ok)
            return false;
        current = QVersionNumber::fromString(QString::fromLatin1(step->to));
    }
    return true;
}

// Works out the weekly change of the keywords that still lack one, such as all those in a file
// just migrated from 1.0.0. Needs the weekly_change_known column, so it comes after migrate, and
// before load, which cannot tell an unknown change from none.
bool ModelStorage::summariseHistories(sqlite3 *db, QString *error)
{
    // A cheap look for one such keyword, so that opening a file that is already complete takes no
    // write lock.
    SqliteStatement pending(db, "SELECT 1 FROM keyword WHERE weekly_change_known = 0 LIMIT 1");
    if (!pending.next()) {
        // No row found and no error: there is nothing left to do.
        if (pending.errorCode() == SQLITE_DONE)
            return true;
        *error = pending.errorText();
        return false;
    }
    return inTransaction(
        db,
        [db](QString *stepError) {
            // Worked out first and written after, so no row changes under the reading.
            QList<std::pair<PersistentId, std::optional<int>>> changes;
            // Sorted by keyword, so each history arrives in one run and only one is held in memory
            // at a time; within it the points keep their id order. The join leaves out points
            // without a keyword.
            SqliteStatement points(db, "SELECT s.keyword_id, s.date, s.position FROM rank_snapshot s "
                                       "JOIN keyword k ON k.id = s.keyword_id WHERE k.weekly_change_known = 0 "
                                       "ORDER BY s.keyword_id, s.id");
            // Real ids are above 0, so 0 means that no keyword has begun yet.
            PersistentId keyword = 0;
            QList<Keyword::RankPoint> history;
            auto finishKeyword = [&] {
                // Skips the call made before the first keyword. std::exchange hands over the
                // points and leaves an empty list for the next one.
                if (keyword > 0)
                    changes.append({keyword, Keyword::weeklyChangeOf(std::exchange(history, {}))});
            };
            while (points.next()) {
                const PersistentId owner = points.readInt64(0);
                // A new owner closes the keyword before it. With rows for the keywords 4, 4 and 9,
                // the third row finishes 4 with two points, and 9 is finished after the loop.
                if (owner != keyword) {
                    finishKeyword();
                    keyword = owner;
                }
                history.append(Keyword::RankPoint{points.readDate(1), points.readInt(2)});
            }
            // Checked before the last keyword is closed, since its history could be cut short by
            // the error.
            if (points.errorCode() != SQLITE_DONE) {
                *stepError = points.errorText();
                return false;
            }
            // No further row follows to trigger this for the last keyword.
            finishKeyword();
            SqliteStatement store(db, "UPDATE keyword SET weekly_change = ?, weekly_change_known = 1 WHERE id = ?");
            for (const auto &[id, change] : std::as_const(changes)) {
                // The result may be empty even with a history; the row then gets NULL but still
                // counts as known.
                bindOptionalInt(store, 1, change);
                store.bindInt64(2, id);
                if (!store.run()) {
                    *stepError = store.errorText();
                    return false;
                }
            }
            // The rest have no history at all.
            return sqliteExec(db, "UPDATE keyword SET weekly_change = NULL, weekly_change_known = 1 "
                                  "WHERE weekly_change_known = 0",
                              stepError);
        },
        error);
}

// Reads the apps, keywords and ratings, appending to the lists in contents, and leaves the rank
// history to loadSnapshots. The reads stop at the first failure, so contents can be partly filled
// when this returns false.
bool ModelStorage::load(Contents *contents, QString *error) const
{
    SharedTexts shared;
    const bool ok =
        readAll(
            m_db, "SELECT count(*) FROM tracked_app", trackedAppSelect, &contents->apps,
            [](const SqliteStatement &s) { return AppRow{s.readInt64(0), readTrackedApp(s, 1)}; }, error)
        && readAll(
            m_db, "SELECT count(*) FROM keyword", keywordSelect, &contents->keywords,
            [&shared](const SqliteStatement &s) {
                // The owner stays an id at this stage; the row is plain data and holds no link to
                // an app object. The weekly change is in column 15 + 2 = 17, after the id, app_id
                // and the 15 fields.
                KeywordRow row{s.readInt64(0), readOwner(s, 1), readKeyword(s, 2),
                               readOptionalInt(s, keywordFieldCount + 2)};
                // Only values likely to repeat between keywords are shared. The term and its notes
                // are left out, as looking them up would cost more than it saves.
                shared.share(row.data.countryCode);
                shared.share(row.data.currentDemandSource);
                shared.share(row.data.tags);
                shared.share(row.data.rankedAppIcons);
                return row;
            },
            error)
        && readAll(
            m_db, "SELECT count(*) FROM app_rating_snapshot", appRatingSnapshotSelect, &contents->ratings,
            [](const SqliteStatement &s) { return RatingRow{s.readInt64(0), readAppRatingSnapshot(s, 1)}; }, error);
    if (!ok)
        return false;

    // Ids are never reused, even those of rows deleted since.
    PersistentId last = 0;
    // The row is written by storeLastId and is missing until that has run once; last then keeps
    // its 0.
    SqliteStatement stored(m_db, "SELECT value FROM meta WHERE key = 'lastId'");
    if (stored.next())
        last = stored.readText(0).toLongLong();
    SqliteStatement highest(m_db, "SELECT max((SELECT max(id) FROM tracked_app), (SELECT max(id) FROM keyword), "
                                  "(SELECT max(id) FROM rank_snapshot), (SELECT max(id) FROM app_rating_snapshot))");
    if (highest.next() && !highest.isNull(0))
        last = std::max(last, highest.readInt64(0));
    contents->lastId = last;
    return true;
}

// Reads the history of one keyword in id order. points is replaced only on success, so after a
// failure the caller still has its old list.
bool ModelStorage::loadSnapshots(PersistentId keywordId, QList<RankSnapshot> *points, QString *error)
{
    SqliteStatement &statement = prepared(rankSnapshotSelect);
    statement.bindInt64(1, keywordId);
    // Read into a list kept for the next keyword, then copied at its exact size: grown point by point,
    // a history would keep up to half again its size unused.
    m_readPoints.clear();
    // Nearly every point of a workspace has one of a few sources: the last one's text is placed once.
    QByteArray lastSource;
    quint8 lastPlace = 0;
    // Needed for the first row: lastSource starts out empty, so a first point with an empty source
    // would otherwise match it and take place 0 without a lookup.
    bool placed = false;
    while (statement.next()) {
        const QByteArrayView source = statement.readBytes(8);
        // Compares raw bytes, so a run of points with the same source needs neither a QString nor
        // another lookup. For the sources a, a, b, sourcePlace is called twice.
        if (!placed || source != lastSource) {
            // The view does not own its bytes, and they belong to the current row, so a copy is
            // kept for comparing with the next one.
            lastSource = source.toByteArray();
            lastPlace = RankSnapshot::sourcePlace(source);
            placed = true;
        }
        // The arguments follow the columns of rankSnapshotSelect. Column 1, the keyword, is
        // skipped because the caller already knows it, and the date comes with a flag, as NULL
        // would read as a number like 0.
        m_readPoints.append(RankSnapshot::fromStored(
            statement.readInt64(0), statement.readInt64(2), !statement.isNull(2), statement.readInt(3),
            statement.readInt(4), statement.readInt(5), statement.readInt(6), statement.readInt(7), lastPlace,
            statement.readInt(9), statement.readInt(10)));
    }
    const bool ok = statement.errorCode() == SQLITE_DONE;
    if (ok)
        *points = QList<RankSnapshot>(m_readPoints.cbegin(), m_readPoints.cend());
    else
        *error = failure(statement, "read");
    // The statement is kept for the next keyword, so it is reset on both paths, after the error
    // text has been taken, and does not stay open on this read.
    statement.reset();
    return ok;
}

// Points are values and not model objects, so they are saved here and not through write. insert
// must tell whether the row is new: updating an id that has no row changes nothing and is no error
// in SQLite.
bool ModelStorage::writeSnapshot(const RankSnapshot &point, PersistentId keywordId, bool insert, QString *error)
{
    SqliteStatement &statement = prepared(insert ? rankSnapshotInsert : rankSnapshotUpdate);
    if (insert) {
        statement.bindInt64(1, point.persistentId());
        // A keywordId of 0 is stored as NULL, a point without a keyword.
        bindOwner(statement, 2, keywordId);
        bindRankSnapshot(statement, 3, point);
    } else {
        bindOwner(statement, 1, keywordId);
        bindRankSnapshot(statement, 2, point);
        // The last parameter: one for the keyword, nine fields, then the id at 9 + 2 = 11.
        statement.bindInt64(rankSnapshotFieldCount + 2, point.persistentId());
    }
    if (statement.run())
        return true;
    *error = failure(statement, "save");
    return false;
}

// Removes a single point; deleting an id that has no row matches nothing and still succeeds.
bool ModelStorage::removeSnapshot(PersistentId id, QString *error)
{
    SqliteStatement &statement = prepared("DELETE FROM rank_snapshot WHERE id = ?");
    statement.bindInt64(1, id);
    if (statement.run())
        return true;
    *error = failure(statement, "delete from");
    return false;
}

// Updates the weekly change alone, so a new point in the history does not force the whole keyword
// row to be written. An empty value is stored as NULL but marked as known, so summariseHistories
// does not work it out again.
bool ModelStorage::storeWeeklyChange(PersistentId keywordId, std::optional<int> weeklyChange, QString *error)
{
    SqliteStatement &statement =
        prepared("UPDATE keyword SET weekly_change = ?, weekly_change_known = 1 WHERE id = ?");
    bindOptionalInt(statement, 1, weeklyChange);
    statement.bindInt64(2, keywordId);
    if (statement.run())
        return true;
    *error = failure(statement, "save");
    return false;
}

// Prepares the statement at its first use and returns the same one afterwards. Parameters may
// still hold the values of the last use, so each caller binds all of them anew. The callers here
// pass constants or literals, whose text lasts as long as the program.
SqliteStatement &ModelStorage::prepared(const char *sql)
{
    std::unique_ptr<SqliteStatement> &slot = m_statements[sql];
    if (!slot)
        slot = std::make_unique<SqliteStatement>(m_db, sql);
    // The statement lives behind a unique_ptr, so the reference stays good when further statements
    // are added to the map.
    return *slot;
}

// Every save begins and commits: those statements, too, are prepared once.
bool ModelStorage::begin(bool deferLinks, QString *error)
{
    // Setting the pragma makes SQLite prepare every kept statement again at its next use, so it is
    // set only for the saves that need it.
    for (const char *sql : {beginSql, deferLinksSql}) {
        // Compares the pointers, which is enough because both come from the same constant. BEGIN
        // has to run first, as the setting lasts only for the open transaction.
        if (sql == deferLinksSql && !deferLinks)
            break;
        SqliteStatement &statement = prepared(sql);
        if (!statement.run()) {
            *error = statement.errorText();
            return false;
        }
    }
    return true;
}

// Links deferred by begin are checked at this point, so a reference to a missing row fails here
// and not in the write that stored it. After a failure the transaction may still be open; rollback
// deals with both cases.
bool ModelStorage::commit(QString *error)
{
    SqliteStatement &statement = prepared(commitSql);
    if (statement.run())
        return true;
    *error = failure(statement, "save");
    return false;
}

// With a write-ahead log, FULL syncs the log at each commit, while NORMAL leaves that to the
// checkpoints, so the latest commits may be lost in a power cut unless syncLog is called. SQLite
// refuses the change inside a transaction, so this belongs between saves.
void ModelStorage::setSyncEachCommit(bool each)
{
    // The setting keeps the prepared statements (unlike a flag pragma).
    sqliteExec(m_db, each ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL", nullptr);
}

// Forces the commits so far onto the disk, for the time when setSyncEachCommit has turned the sync
// at each commit off. It writes nothing through SQLite and needs no transaction.
bool ModelStorage::syncLog(QString *error)
{
    // The pointer is passed on unchanged below: sqlite3_filename_wal accepts only a file name that
    // SQLite itself handed out, not a copy of it.
    const char *database = sqlite3_db_filename(m_db, "main");
    if (!database || !*database)
        return true; // in memory
    // Sets the message and returns false, so it can end a return expression as the part that runs
    // only on failure.
    const auto failed = [error](int code) {
        *error = QStringLiteral("Could not write the workspace to disk: %1").arg(QString::fromLocal8Bit(std::strerror(code)));
        return false;
    };
    // The log's own descriptor is SQLite's; syncing the file through another reaches the same data.
    const int log = ::open(sqlite3_filename_wal(database), O_RDONLY | O_CLOEXEC);
    if (log < 0) // without a log, each checkpoint has already synced what it moved into the database
        return errno == ENOENT || failed(errno);
    const bool synced = ::fdatasync(log) == 0;
    // Saved before close, which may change errno itself.
    const int code = errno;
    ::close(log);
    return synced || failed(code);
}

// Can be called after any failed step, whether or not a transaction is still open.
void ModelStorage::rollback()
{
    // SQLite ends the transaction itself on some errors, such as a full disk, and a ROLLBACK would
    // then fail. A result of 0 means that a transaction is open.
    if (!sqlite3_get_autocommit(m_db))
        sqliteExec(m_db, "ROLLBACK", nullptr);
}

// Writes the object's row, choosing the table by its type. insert must be true only while there is
// no row with this id: a second insert breaks the primary key, and an update without a row changes
// nothing.
bool ModelStorage::write(const ModelObject *object, bool insert, QString *error)
{
    const PersistentId id = object->persistentId();
    auto finish = [&](SqliteStatement &statement) {
        if (statement.run())
            return true;
        *error = failure(statement, "save");
        return false;
    };

    // Handled apart from finish, because an app can fail in a way the user can understand.
    if (const auto *app = qobject_cast<const TrackedApp *>(object)) {
        SqliteStatement &statement = prepared(insert ? trackedAppInsert : trackedAppUpdate);
        if (insert) {
            statement.bindInt64(1, id);
            bindTrackedApp(statement, 2, app->data());
        } else {
            bindTrackedApp(statement, 1, app->data());
            statement.bindInt64(trackedAppFieldCount + 1, id);
        }
        if (statement.run())
            return true;
        // track_id is the one UNIQUE column of the table. A clash of the id is reported with the
        // primary key's own code, so this message cannot appear for it.
        if (statement.extendedErrorCode() == SQLITE_CONSTRAINT_UNIQUE) {
            *error = QStringLiteral("Could not save the workspace: another tracked app already has the App Store id %1.")
                         .arg(app->trackId());
        } else {
            *error = failure(statement, "save");
        }
        return false;
    }
    if (const auto *keyword = qobject_cast<const Keyword *>(object)) {
        SqliteStatement &statement = prepared(insert ? keywordInsert : keywordUpdate);
        // The link is checked at the moment of saving, so a keyword whose app was deleted or
        // belongs to another context is written with a NULL app_id.
        const PersistentId owner = liveId(keyword->app(), keyword);
        // The weekly change goes with the row, so the keyword list can show it without the history.
        const std::optional<int> weeklyChange = keyword->weeklyChange();
        if (insert) {
            statement.bindInt64(1, id);
            bindOwner(statement, 2, owner);
            bindKeyword(statement, 3, keyword->data());
            // Parameter 15 + 3 = 18, after the id, the owner and the 15 fields.
            bindOptionalInt(statement, keywordFieldCount + 3, weeklyChange);
        } else {
            bindOwner(statement, 1, owner);
            bindKeyword(statement, 2, keyword->data());
            bindOptionalInt(statement, keywordFieldCount + 2, weeklyChange);
            // Without the id in front everything moves down by one: owner 1, fields 2 to 16,
            // weekly change 17, and the id last at 18.
            statement.bindInt64(keywordFieldCount + 3, id);
        }
        return finish(statement);
    }
    // A rating names its app by the id in its data, so there is no owner to check or bind.
    if (const auto *rating = qobject_cast<const AppRatingSnapshot *>(object)) {
        SqliteStatement &statement = prepared(insert ? appRatingSnapshotInsert : appRatingSnapshotUpdate);
        if (insert) {
            statement.bindInt64(1, id);
            bindAppRatingSnapshot(statement, 2, rating->data());
        } else {
            bindAppRatingSnapshot(statement, 1, rating->data());
            statement.bindInt64(appRatingSnapshotFieldCount + 1, id);
        }
        return finish(statement);
    }
    *error = QStringLiteral("Could not save the workspace: unknown model object.");
    return false;
}

// Deletes the object's row. The schema lets the keywords of a deleted app, and the points of a
// deleted keyword, go with it where foreign keys are enforced; ratings have to be removed on their
// own.
bool ModelStorage::remove(const ModelObject *object, QString *error)
{
    // Stays null for a type without a table here; the method then returns true without touching
    // the database, whereas write reports an error for such an object.
    const char *sql = nullptr;
    if (qobject_cast<const TrackedApp *>(object))
        sql = "DELETE FROM tracked_app WHERE id = ?";
    else if (qobject_cast<const Keyword *>(object))
        sql = "DELETE FROM keyword WHERE id = ?";
    else if (qobject_cast<const AppRatingSnapshot *>(object))
        sql = "DELETE FROM app_rating_snapshot WHERE id = ?";
    else
        return true;
    SqliteStatement &statement = prepared(sql);
    statement.bindInt64(1, object->persistentId());
    if (statement.run())
        return true;
    *error = failure(statement, "delete from");
    return false;
}

// Records the highest id given out, which load reads back into lastId. Called inside a save, it is
// kept or rolled back together with the rows that use those ids.
bool ModelStorage::storeLastId(PersistentId lastId, QString *error)
{
    // Covers the first save, when the row does not exist yet, as well as the later ones, since key
    // is the primary key. The number is stored as text because the value column is shared with the
    // schema version.
    SqliteStatement &statement = prepared("INSERT OR REPLACE INTO meta (key, value) VALUES ('lastId', ?)");
    statement.bindText(1, QString::number(lastId));
    if (statement.run())
        return true;
    *error = failure(statement, "save");
    return false;
}

} // namespace Velmora::Model
