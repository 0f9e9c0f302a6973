/*
 * Works out the figures and the verdict for a tracked app's space from its list of rivals, and
 * moves the whole analysis to and from JSON. No figure is stored: each one walks the rivals again,
 * so it fits the list as it stands. Pace figures read a momentum that a row may lack, while
 * download and revenue estimates are left to the monetization summary. The verdict weighs the
 * growing rivals against the judgement fields, so the same rivals can give different texts.
 */
#include "Research/SpaceIntelligence.h"

#include "Research/JsonList.h"
#include "Research/ReviewRates.h"

#include "Support/Json.h"

#include <QJsonArray>

namespace Velmora::Research {

namespace {

// A rival's ratings a day, −1 without a momentum reading.
double paceOf(const SpaceApp &app)
{
    // A measured pace of 0 still beats the −1, so an app at a standstill ranks above one never
    // measured.
    return app.monetization.momentum ? app.monetization.momentum->ratingsPerDay : -1;
}

// The rivals' monetization rows as one summary, whose estimates are the space's.
MonetizationSummary rowsOf(const QList<SpaceApp> &apps)
{
    // Only the rows are filled in; the estimates below need nothing else of the summary.
    MonetizationSummary rows;
    for (const SpaceApp &app : apps)
        rows.apps.append(app.monetization);
    return rows;
}

} // namespace

QJsonObject SpaceApp::toJson() const
{
    return QJsonObject{
        {QStringLiteral("monetization"), monetization.toJson()},
        {QStringLiteral("appearances"), appearances},
    };
}

SpaceApp SpaceApp::fromJson(const QJsonObject &object)
{
    SpaceApp app;
    const QJsonObject monetization = Support::requireObject(object, QStringLiteral("monetization"));
    // The nested decoding runs under its key's name, so an error deep inside the row can still be
    // placed.
    app.monetization = Support::inJsonPath(QStringLiteral("monetization"),
                                           [&] { return AppMonetization::fromJson(monetization); });
    app.appearances = Support::requireInt64(object, QStringLiteral("appearances"));
    return app;
}

// The bound is included: a pace of 10.0 counts and 9.9 does not. A rival without momentum is left
// out, not taken as 0.
QList<SpaceApp> SpaceIntelligence::growingApps() const
{
    QList<SpaceApp> growing;
    for (const SpaceApp &app : apps) {
        if (app.monetization.momentum && app.monetization.momentum->ratingsPerDay >= growingRate)
            growing.append(app);
    }
    return growing;
}

// A pace of 0.9 is dormant and 1.0 is not. Paces from 1 up to 10 are in neither this list nor the
// growing one.
QList<SpaceApp> SpaceIntelligence::dormantApps() const
{
    QList<SpaceApp> dormant;
    for (const SpaceApp &app : apps) {
        // A pace that compares with nothing counts as dormant too.
        if (app.monetization.momentum && !(app.monetization.momentum->ratingsPerDay >= dormantRate))
            dormant.append(app);
    }
    return dormant;
}

// With rivals but no momentum among them, this still returns the first rival, so a caller must
// test its momentum before reading a pace.
std::optional<SpaceApp> SpaceIntelligence::fastestApp() const
{
    if (apps.isEmpty())
        return std::nullopt;
    const SpaceApp *fastest = &apps.first();
    for (const SpaceApp &app : apps) {
        // Strictly greater keeps the earlier of two equals: paces 4, 7, 7 give the second rival.
        if (paceOf(app) > paceOf(*fastest))
            fastest = &app;
    }
    return *fastest;
}

// Equal paces share a rank: an own pace of 5 against rivals at 12, 5 and 3 gives 2.
std::optional<qint64> SpaceIntelligence::ownMomentumRank() const
{
    if (!ownApp || !ownApp->monetization.momentum)
        return std::nullopt;
    const double own = ownApp->monetization.momentum->ratingsPerDay;
    qint64 rank = 1;
    for (const SpaceApp &app : apps) {
        if (app.monetization.momentum && app.monetization.momentum->ratingsPerDay > own)
            ++rank;
    }
    return rank;
}

std::optional<qint64> SpaceIntelligence::estimatedDailyDownloads(const ReviewRates &rates) const
{
    return rowsOf(apps).estimatedDailyDownloads(rates);
}

std::optional<qint64> SpaceIntelligence::estimatedDailyDownloads() const
{
    return estimatedDailyDownloads(ReviewRates::shared());
}

std::optional<double> SpaceIntelligence::estimatedMonthlyRevenue() const
{
    return rowsOf(apps).estimatedMonthlyRevenue();
}

// Tests run from the least certain space to the most crowded, and each branch relies on the ones
// before it having returned.
QString SpaceIntelligence::verdict() const
{
    // The matched count can exceed the rows held, so it is preferred for the number shown; the
    // growing count comes from the rows alone.
    const qint64 n = matched.value_or(apps.size());
    const qint64 g = growingApps().size();
    const QString ns = QString::number(n);
    const QString gs = QString::number(g);
    // An unset optional does not equal false, so only an analysis marked as unjudged stops here.
    // An absent mark goes on to the normal verdicts.
    if (purposeJudged == false)
        return ns + QStringLiteral(" apps overlap with yours by keywords and listing. Turn on an AI engine in Settings "
                                   "to narrow this to the ones actually doing the same job.");
    if (n == 0)
        return QStringLiteral("Nothing found that does what you do. Either you have an empty lane, or your listing "
                              "does not yet say plainly enough what the app is for.");
    // No rival reaches 10 a day here, so a fastest pace of 4.2 is quoted as slow. Without any
    // momentum there is no figure to quote and the second text is used.
    if (g == 0) {
        const std::optional<SpaceApp> fastest = fastestApp();
        if (fastest && fastest->monetization.momentum)
            return ns + QStringLiteral(" apps do this, and none of them are compounding: the fastest, ")
                   + fastest->monetization.name + QStringLiteral(", gains ")
                   + QString::asprintf("%.1f", fastest->monetization.momentum->ratingsPerDay)
                   + QStringLiteral(" ratings a day. A market of small apps, so reach is winnable, but nobody here "
                                    "has proven large demand either.");
        return ns + QStringLiteral(" apps do this and none of them have measurable rating growth. Either the niche "
                                   "is dormant or these apps are too new to read.");
    }
    // Here n is 1 to 4 and g at least 1: 3 apps with 1 growing are quiet, with 2 growing
    // contested.
    if (n <= 4) {
        if (g == 1)
            return QStringLiteral("A quiet corner: ") + ns
                   + QStringLiteral(" apps do this and barely any have momentum. Room to take it.");
        return QStringLiteral("Small but contested: only ") + ns + QStringLiteral(" apps do this, and ") + gs
               + QStringLiteral(" are growing fast.");
    }
    // For 5 to 12 apps the line lies between 2 and 3 growing: 8 apps with 2 growing read as open,
    // with 3 as busy.
    if (n <= 12) {
        if (g <= 2)
            return ns + QStringLiteral(" apps do this and only ") + gs
                   + QStringLiteral(" have real momentum. Crowded on paper, open in practice.");
        return QStringLiteral("Busy: ") + ns + QStringLiteral(" apps do this and ") + gs
               + QStringLiteral(" are growing. You need a clear angle, not just parity.");
    }
    // From 13 apps on, up to 3 growing still reads as passable: 20 with 3 are shelf-sitters, 20
    // with 4 heavily contested.
    if (g <= 3)
        return ns + QStringLiteral(" apps do this but only ") + gs
               + QStringLiteral(" are moving. Full of shelf-sitters you can pass.");
    return QStringLiteral("Heavily contested: ") + ns + QStringLiteral(" apps do this and ") + gs
           + QStringLiteral(" are growing fast. Winning means beating active competitors, not filling a gap.");
}

QJsonObject SpaceIntelligence::toJson() const
{
    QJsonObject object{
        {QStringLiteral("keywordCount"), keywordCount},
        {QStringLiteral("apps"), encodeList(apps)},
        {QStringLiteral("requests"), encodeList(requests)},
        {QStringLiteral("themes"), encodeList(themes)},
    };
    // Leaving an unset optional out, instead of writing a default, lets reading tell "not known"
    // from 0 or false.
    if (ownApp)
        object.insert(QStringLiteral("ownApp"), ownApp->toJson());
    if (considered)
        object.insert(QStringLiteral("considered"), *considered);
    if (matched)
        object.insert(QStringLiteral("matched"), *matched);
    if (purposeJudged)
        object.insert(QStringLiteral("purposeJudged"), *purposeJudged);
    return object;
}

// Keys must stay in step with toJson. A decoding error leaves by exception, so no half-filled
// analysis is returned.
SpaceIntelligence SpaceIntelligence::fromJson(const QJsonObject &object)
{
    SpaceIntelligence space;
    space.keywordCount = Support::requireInt64(object, QStringLiteral("keywordCount"));
    const QJsonArray apps = Support::requireArray(object, QStringLiteral("apps"));
    space.apps = Support::inJsonPath(QStringLiteral("apps"), [&] { return decodeList<SpaceApp>(apps); });
    if (const auto own = Support::optionalObject(object, QStringLiteral("ownApp")))
        space.ownApp = Support::inJsonPath(QStringLiteral("ownApp"), [&] { return SpaceApp::fromJson(*own); });
    const QJsonArray requests = Support::requireArray(object, QStringLiteral("requests"));
    space.requests = Support::inJsonPath(QStringLiteral("requests"), [&] { return decodeFeatureRequests(requests); });
    const QJsonArray themes = Support::requireArray(object, QStringLiteral("themes"));
    space.themes = Support::inJsonPath(QStringLiteral("themes"), [&] { return decodeCheckedList<ComplaintTheme>(themes); });
    space.considered = Support::optionalInt64(object, QStringLiteral("considered"));
    space.matched = Support::optionalInt64(object, QStringLiteral("matched"));
    space.purposeJudged = Support::optionalBool(object, QStringLiteral("purposeJudged"));
    return space;
}

// The space table's cache section uses this as its decoder.
SpaceIntelligence SpaceIntelligence::fromJsonValue(const QJsonValue &value)
{
    return decodeRecord<SpaceIntelligence>(value);
}

} // namespace Velmora::Research
