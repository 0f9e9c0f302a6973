// Writes the MCP tests' workspace where the program reads it (under the current XDG_DATA_HOME),
// with Focus Timer's research in the derived cache (its space analysis, its suggestions and the market
// of "focus 1"), for a real MCP client to read through velmora-mcp.
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Research/KeywordSuggestion.h"
#include "Research/MonetizationCache.h"
#include "Research/SpaceIntelligence.h"
#include "Services/DerivedCache.h"
#include "Support/Clock.h"

#include "WorkspaceFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <cstdio>

namespace {

using namespace Velmora;

// Two rivals, one growing with a measured pace and revenue, one free without a pace; one theme a new
// app could build; no own row.
Research::SpaceIntelligence focusTimerSpace()
{
    Research::SpaceApp deepWork;
    deepWork.monetization.appId = 901;
    deepWork.monetization.name = QStringLiteral("Deep Work");
    deepWork.monetization.model = Research::MonetizationModel::subscription;
    deepWork.monetization.priceLabel = QStringLiteral("IAP ~$4.99");
    deepWork.monetization.estMonthlyRevenue = 5400;
    deepWork.monetization.rating = 4.5;
    deepWork.monetization.ratingCount = 1200;
    deepWork.monetization.momentum = Research::AppMomentum{12.5, Research::AppMomentum::Basis::measured, 3};
    deepWork.appearances = 4;
    Research::SpaceApp pomodoro;
    pomodoro.monetization.appId = 902;
    pomodoro.monetization.name = QStringLiteral("Pomodoro Lite");
    pomodoro.monetization.rating = 4;
    pomodoro.monetization.ratingCount = 80;
    pomodoro.appearances = 1;

    const Services::FeatureRequest widget{QStringLiteral("Please add a widget for the lock screen"), QStringLiteral("Deep Work"),
                                          4, QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate), false};
    Research::SpaceIntelligence space;
    space.keywordCount = 12;
    space.apps = {deepWork, pomodoro};
    space.requests = {widget};
    space.themes = {Services::ComplaintTheme{QStringLiteral("Timer widgets"), 3, 2, true, {widget}}};
    space.considered = 5;
    space.matched = 2;
    space.purposeJudged = true;
    return space;
}

// The market of "focus 1": one paying rival with a review pace and a request, one free rival.
Research::MonetizationSummary focusMarket()
{
    Research::AppMonetization deepWork;
    deepWork.appId = 901;
    deepWork.name = QStringLiteral("Deep Work");
    deepWork.model = Research::MonetizationModel::subscription;
    deepWork.priceLabel = QStringLiteral("IAP ~$4.99");
    deepWork.estMonthlyRevenue = 5400;
    deepWork.rating = 4.5;
    deepWork.ratingCount = 1200;
    deepWork.reviewsPerDay = 2;
    Research::AppMonetization pomodoro;
    pomodoro.appId = 902;
    pomodoro.name = QStringLiteral("Pomodoro Lite");
    pomodoro.rating = 4;
    pomodoro.ratingCount = 80;
    Research::MonetizationSummary market;
    market.apps = {deepWork, pomodoro};
    market.probed = 2;
    market.typicalIAPPrice = 4.99;
    market.totalCompetitors = 2;
    market.requests = {Services::FeatureRequest{QStringLiteral("Please add a widget for the lock screen"),
                                                QStringLiteral("Deep Work"), 4,
                                                QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate),
                                                false}};
    return market;
}

// Two mined phrases, the second proposed from the listing; "focus 2" is tracked already.
QJsonArray focusSuggestions()
{
    return QJsonArray{Research::KeywordSuggestion{QStringLiteral("deep focus"), 6, false}.toJson(),
                      Research::KeywordSuggestion{QStringLiteral("focus 2"), 3, true}.toJson()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    const QString path = Velmora::Model::ModelContainer::defaultPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    Velmora::MCP::Testing::WorkspaceFixture workspace(path);
    if (!workspace.context().save()) {
        std::fprintf(stderr, "could not save the workspace at %s\n", qPrintable(path));
        return 1;
    }
    Services::DerivedCache cache(Services::DerivedCache::defaultFilePath(), Support::Clock::system());
    cache.setEntry(Services::DerivedCache::Section::space, QStringLiteral("space|333|us"), focusTimerSpace().toJson());
    cache.setEntry(Services::DerivedCache::Section::suggestions, QStringLiteral("333-us"), focusSuggestions());
    Research::MonetizationCache::storeSummary(
        cache, Research::MonetizationCache::monetizationKey(QStringLiteral("focus 1"), QStringLiteral("us")), focusMarket());
    cache.scheduleSave();
    cache.flush();
    cache.waitForWrites();
    return 0;
}
