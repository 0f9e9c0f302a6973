#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/RankSnapshot.h"
#include "Model/TrackedApp.h"
#include "Support/testing/BenchmarkMain.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace Velmora::Model;

namespace {

// A workspace of `apps` apps with 50 keywords each and `days` daily snapshots per keyword.
QString makeWorkspace(const QTemporaryDir &dir, int apps, int days)
{
    const QString path = dir.filePath(QStringLiteral("w%1-%2.sqlite").arg(apps).arg(days));
    QString error;
    auto container = ModelContainer::open(path, &error);
    ModelContext *ctx = container->mainContext();
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-days);
    for (int a = 0; a < apps; ++a) {
        auto *app = ctx->insert(std::make_unique<TrackedApp>(a + 1, QStringLiteral("App %1").arg(a)));
        for (int k = 0; k < 50; ++k) {
            auto *keyword = ctx->insert(std::make_unique<Keyword>(QStringLiteral("term %1").arg(k), QStringLiteral("us")));
            keyword->setApp(app);
            for (int d = 0; d < days; ++d) {
                RankSnapshot::Data data;
                data.date = start.addDays(d);
                data.position = (k + d) % 40;
                keyword->addSnapshot(data);
            }
        }
        ctx->save();
    }
    return path;
}

void BM_OpenAndLoad(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = makeWorkspace(dir, int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        QString error;
        auto container = ModelContainer::open(path, &error);
        benchmark::DoNotOptimize(container->mainContext()->appCount());
    }
    state.counters["snapshots"] = double(state.range(0) * 50 * state.range(1));
}
BENCHMARK(BM_OpenAndLoad)->Args({2, 30})->Args({10, 365})->Unit(benchmark::kMillisecond);

// One refresh of 50 keywords: new figures plus one snapshot each, saved at once.
void BM_SaveRefreshBatch(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = makeWorkspace(dir, 2, 30);
    QString error;
    auto container = ModelContainer::open(path, &error);
    ModelContext *ctx = container->mainContext();
    const QList<Keyword *> keywords = ctx->fetchAllApps().first()->keywords();
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (Keyword *keyword : keywords) {
            keyword->setCurrentPosition(round % 50 + 1);
            RankSnapshot::Data data;
            data.position = round % 50 + 1;
            keyword->addSnapshot(data);
        }
        benchmark::DoNotOptimize(ctx->save());
    }
}
BENCHMARK(BM_SaveRefreshBatch)->Unit(benchmark::kMillisecond);

// Opening a workspace with years of history: 100 apps, 200 keywords each (or 2,000 / 100,000 keywords in
// all), 50 history points per keyword. Each keyword is filled as measuring fills it: the icons of the
// five apps ranking first (drawn from the forty-odd apps that rank across an app's terms, each address
// as long as the App Store's), and a tag on every third. The workspace file is written once into the
// build folder and reused by later runs; it carries the layout version and the rows' revision in its
// name, so a new layout or new rows write a new file.

constexpr int pointsPerKeyword = 50;

// Resident memory of this process in bytes.
double residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The artwork address of the `rank`th app ranking across the terms of app `app`, as long as the App
// Store's.
QByteArray iconAddress(int app, int rank)
{
    return QStringLiteral("https://is%1-ssl.mzstatic.com/image/thumb/Purple%2/v4/%3/%4/AppIcon-0-0-1x_U007emarketing-0-7-0-85-220.png/512x512bb.jpg")
        .arg(1 + rank % 5)
        .arg(100 + app)
        .arg(rank * 7919 % 65536, 4, 16, QLatin1Char('0'))
        .arg(QString::fromLatin1(QStringLiteral("%1-%2").arg(app).arg(rank).toUtf8().toHex()))
        .toUtf8();
}

// Rows go straight into the tables the model made: writing a million points through model objects
// would take longer than every measurement after it.
bool fillRows(const QString &path, int keywordCount)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    const int apps = std::max(1, keywordCount / 200);
    const int keywordsPerApp = keywordCount / apps;
    const qint64 day = 86400000;
    const qint64 start = QDateTime(QDate(2025, 1, 1), QTime(6, 0), Qt::UTC).toMSecsSinceEpoch();
    bool ok = exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF; BEGIN");
    sqlite3_stmt *app = nullptr;
    sqlite3_stmt *keyword = nullptr;
    sqlite3_stmt *point = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO tracked_app (id, track_id, name, seller_name, bundle_id, genre, icon_url, "
                       "rating_count, average_rating, formatted_price, app_description, is_test, device_label, "
                       "country_code, country_override, date_added, sort_index) VALUES (?1, ?2, 'App ' || ?1, "
                       "'Maker', 'com.maker.app' || ?1, 'Productivity', '', 1200, 4.5, 'Free', 'An app.', 0, '', "
                       "'us', NULL, ?3, ?1)",
                       -1, &app, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO keyword (id, app_id, text, notes, tags, country_code, date_added, "
                       "current_position, current_popularity, current_demand, current_difficulty, "
                       "current_confidence, current_demand_source, current_ads_impressions, ranked_apps_total, "
                       "ranked_app_icons, last_updated) VALUES (?1, ?2, ?3, '', ?10, 'us', ?4, ?5, ?6, ?7, ?8, 1, "
                       "'autocomplete', 0, 200, ?11, ?9)",
                       -1, &keyword, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO rank_snapshot (id, keyword_id, date, position, popularity, demand, relevance, "
                       "confidence, demand_source, difficulty, ranked_apps_total) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
                       "-1, 1, 'autocomplete', ?7, 200)",
                       -1, &point, nullptr);
    qint64 id = 0;
    for (int a = 0; ok && a < apps; ++a) {
        const qint64 appId = ++id;
        sqlite3_bind_int64(app, 1, appId);
        sqlite3_bind_int64(app, 2, 1000000000 + appId);
        sqlite3_bind_int64(app, 3, start);
        ok = sqlite3_step(app) == SQLITE_DONE;
        sqlite3_reset(app);
        for (int k = 0; ok && k < keywordsPerApp; ++k) {
            const qint64 keywordId = ++id;
            const QByteArray text = QStringLiteral("term %1 of app %2").arg((k * 7919) % keywordsPerApp).arg(a).toUtf8();
            sqlite3_bind_int64(keyword, 1, keywordId);
            sqlite3_bind_int64(keyword, 2, appId);
            sqlite3_bind_text(keyword, 3, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(keyword, 4, start);
            sqlite3_bind_int(keyword, 5, k % 60);
            sqlite3_bind_int(keyword, 6, (k * 37) % 101);
            sqlite3_bind_int(keyword, 7, (k * 53) % 101);
            sqlite3_bind_int(keyword, 8, (k * 29) % 101);
            sqlite3_bind_int64(keyword, 9, start + (pointsPerKeyword - 1) * day);
            const QByteArray tags = k % 3 == 0 ? QByteArrayLiteral("[\"core\"]") : QByteArrayLiteral("[]");
            sqlite3_bind_text(keyword, 10, tags.constData(), int(tags.size()), SQLITE_TRANSIENT);
            QByteArrayList icons;
            for (int slot = 0; slot < 5; ++slot)
                icons.append(iconAddress(a, (k * 7 + slot * 13) % 43));
            const QByteArray iconList = "[\"" + icons.join("\",\"") + "\"]";
            sqlite3_bind_text(keyword, 11, iconList.constData(), int(iconList.size()), SQLITE_TRANSIENT);
            ok = sqlite3_step(keyword) == SQLITE_DONE;
            sqlite3_reset(keyword);
            for (int d = 0; ok && d < pointsPerKeyword; ++d) {
                sqlite3_bind_int64(point, 1, ++id);
                sqlite3_bind_int64(point, 2, keywordId);
                sqlite3_bind_int64(point, 3, start + d * day);
                sqlite3_bind_int(point, 4, (k + d * 3) % 60);
                sqlite3_bind_int(point, 5, (k * 37 + d) % 101);
                sqlite3_bind_int(point, 6, (k * 53 + d) % 101);
                sqlite3_bind_int(point, 7, (k * 29 + d) % 101);
                ok = sqlite3_step(point) == SQLITE_DONE;
                sqlite3_reset(point);
            }
        }
    }
    sqlite3_finalize(app);
    sqlite3_finalize(keyword);
    sqlite3_finalize(point);
    ok = ok && exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
    return ok;
}

// The workspace of `keywordCount` keywords in the build folder, written on first use.
QString workspace(int keywordCount)
{
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/bench-workspaces"));
    folder.mkpath(QStringLiteral("."));
    const QString path = folder.filePath(QStringLiteral("workspace-%1-%2k-r2.sqlite")
                                             .arg(QString::fromLatin1(ModelContainer::schemaVersion))
                                             .arg(keywordCount / 1000));
    if (QFile::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    // The model lays out the tables; a first open afterwards does whatever a workspace of this
    // version does once, so the timed opens below see a settled file. Each is closed before the next step.
    auto settle = [&partial] {
        QString error;
        return ModelContainer::open(partial, &error) != nullptr;
    };
    if (!settle() || !fillRows(partial, keywordCount) || !settle() || !QFile::rename(partial, path))
        return {};
    return path;
}

void openWorkspace(benchmark::State &state)
{
    const QString path = workspace(int(state.range(0)));
    if (path.isEmpty()) {
        state.SkipWithError("the workspace could not be written");
        return;
    }
    double held = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const double before = residentBytes();
        QString error;
        auto container = ModelContainer::open(path, &error);
        benchmark::DoNotOptimize(container->mainContext()->appCount());
        state.PauseTiming();
        held = residentBytes() - before;
        container.reset();
        state.ResumeTiming();
    }
    state.counters["heldMB"] = held / 1e6;
    state.counters["keywords"] = double(state.range(0));
    state.counters["points"] = double(state.range(0)) * pointsPerKeyword;
}
BENCHMARK(openWorkspace)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading every keyword's history of the 20,000-keyword workspace (a million points), as opening each
// one's detail does: the time and the memory the read history holds, per million points.
void readHistory(benchmark::State &state)
{
    const QString path = workspace(int(state.range(0)));
    if (path.isEmpty()) {
        state.SkipWithError("the workspace could not be written");
        return;
    }
    double held = 0;
    double points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QString error;
        auto container = ModelContainer::open(path, &error);
        const QList<Keyword *> keywords = container->mainContext()->fetchAllKeywords();
        malloc_trim(0);
        const double before = residentBytes();
        state.ResumeTiming();
        points = 0;
        for (const Keyword *keyword : keywords)
            points += double(keyword->history().size());
        state.PauseTiming();
        held = residentBytes() - before;
        container.reset();
        state.ResumeTiming();
    }
    state.counters["points"] = points;
    state.counters["MBPerMillionPoints"] = points > 0 ? held / 1e6 * (1e6 / points) : 0;
}
BENCHMARK(readHistory)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return Velmora::Support::runBenchmarks<QCoreApplication>(argc, argv);
}
