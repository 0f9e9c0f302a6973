// Writes the MCP tests' workspace where the program reads it (under the current XDG_DATA_HOME),
// with a space analysis of Focus Timer in the derived cache, for a real MCP client to read through
// velmora-mcp.
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Research/SpaceIntelligence.h"
#include "Services/DerivedCache.h"
#include "Support/Clock.h"

#include "WorkspaceFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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
    cache.scheduleSave();
    cache.flush();
    cache.waitForWrites();
    return 0;
}
