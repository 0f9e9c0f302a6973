// Renders the suggestions sheet and the competitor-keywords sheet in each of their states.

#include "KeywordTableFixture.h"

#include "Research/SuggestionStore.h"
#include "Views/Keywords/SuggestionsSheet.h"
#include "Views/Keywords/TermKeywordsSheet.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

// Builds a search reply with eight apps whose names contain the searched term. The four words
// repeat, so for "habit" the app at index 5 is "habit Journal 5" with trackId 7005, since 5 % 4 is
// 1.
QByteArray searchResults(const QString &term)
{
    QJsonArray results;
    const QStringList names{"Planner", "Journal", "Tracker", "Organizer"};
    for (int index = 0; index < 8; ++index) {
        results.append(QJsonObject{
            {"trackId", 7000 + index},
            {"trackName", QStringLiteral("%1 %2 %3").arg(term, names.at(index % 4)).arg(index)},
            {"description", QStringLiteral("Daily %1 planner and habit journal with focus timer").arg(term)},
            {"sellerName", QStringLiteral("Maker %1").arg(index)},
            {"kind", "software"}});
    }
    return QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson();
}

void settleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits 300 ms before the picture, long enough for the sheet to lay itself out but far shorter
// than the slow search's delay, so a loading state is still on show.
bool shoot(QDialog &sheet, const QString &path)
{
    settleFor(300);
    const bool ok = sheet.grab().save(path);
    std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "FAILED", qPrintable(path), sheet.width(), sheet.height());
    return ok;
}

// Shows the sheet and lets its search end.
void showLoaded(TermKeywordsSheet &sheet)
{
    sheet.setAttribute(Qt::WA_DontShowOnScreen);
    sheet.show();
    // Polls in steps of 10 ms, up to about five seconds, and stops early once loading ends. If the
    // search is still running after that, the function just returns and the sheet is pictured as
    // it is.
    for (int round = 0; round < 500 && sheet.isLoading(); ++round)
        settleFor(10);
}

// Backs one sheet with its own data and a fake search server that answers, lags or fails. It must
// be declared before the sheet, which uses its stores and so has to be destroyed first.
struct SheetDemo
{
    Testing::KeywordWorkspaceData data;
    Model::TrackedApp *app = nullptr;

    enum class Search { answered, slow, failing };

    explicit SheetDemo(Search search)
    {
        // The handler is set before the store is made, so no search can come ahead of it. It
        // captures the mode by value because it is called after this constructor has returned.
        data.server.respond("GET", QStringLiteral("/search"), [search](const Support::RecordedRequest &request) {
            if (search == Search::failing)
                return Support::FakeReply::json("{}", 503);
            Support::FakeReply reply = Support::FakeReply::json(
                searchResults(request.query().queryItemValue(QStringLiteral("term"))));
            // Four seconds outlast the two pictures taken in one block, which need about 600 ms
            // together.
            if (search == Search::slow)
                reply.delay = std::chrono::milliseconds(4000);
            return reply;
        });
        app = data.addApp(100, QStringLiteral("Tidy Habits"));
        data.makeStore();
        data.store->setSelectedApp(app);
    }
    // Stores up to 15 suggestions for the app, in the order of the texts. The number falls by 97
    // each time, from 1450 for the first to 92 for the fifteenth, so it stays above zero; a longer
    // list would need a smaller step.
    void hold(int count)
    {
        static const char *texts[] = {"habit tracker", "daily planner", "focus timer", "morning routine",
                                      "goal journal", "water reminder", "mood tracker", "streak counter",
                                      "sleep sounds", "pomodoro", "routine builder", "gratitude journal",
                                      "time blocking", "to do list", "self care"};
        QList<Research::KeywordSuggestion> list;
        for (int i = 0; i < count && i < 15; ++i)
            list.append({QString::fromLatin1(texts[i]), 1450 - i * 97, false});
        data.stores().suggestions.storeSuggestions(data.store->appKey(*app), list);
    }
};

} // namespace

// Each block has its own data and sheet, so picks, filters and running searches do not leak into
// the next state. The result is false if any picture failed, but all are attempted.
bool renderSuggestionSheets(const QString &out, const QString &appearance)
{
    bool ok = true;
    const auto name = [&](const char *state) { return QStringLiteral("%1/%2-%3.png").arg(out, QLatin1String(state), appearance); };
    {
        SheetDemo demo(SheetDemo::Search::answered);
        SuggestionsSheet sheet(demo.data.stores(), demo.app);
        sheet.setAttribute(Qt::WA_DontShowOnScreen);
        sheet.show();
        ok = shoot(sheet, name("suggestions-empty")) && ok;
        // Filled only after the empty state has been pictured, while the sheet is already open.
        demo.hold(15);
        for (const char *pick : {"habit tracker", "focus timer", "goal journal"})
            sheet.toggle(QString::fromLatin1(pick));
        ok = shoot(sheet, name("suggestions-list")) && ok;
        // Two of the held texts contain this word: goal journal, picked above, and gratitude
        // journal, which was not.
        sheet.setFilter(QStringLiteral("journal"));
        ok = shoot(sheet, name("suggestions-filtered")) && ok;
        sheet.setFilter(QStringLiteral("zzz"));
        ok = shoot(sheet, name("suggestions-no-match")) && ok;
    }
    {
        SheetDemo demo(SheetDemo::Search::slow);
        demo.hold(6);
        SuggestionsSheet sheet(demo.data.stores(), demo.app);
        sheet.setAttribute(Qt::WA_DontShowOnScreen);
        sheet.show();
        // Starts the slow search with six suggestions already held, so the first picture shows a
        // list with a search running. The filter then hides all six while that search is still
        // going.
        sheet.regenerate();
        ok = shoot(sheet, name("suggestions-finding-more")) && ok;
        sheet.setFilter(QStringLiteral("zzz"));
        ok = shoot(sheet, name("suggestions-mining")) && ok;
    }
    {
        SheetDemo demo(SheetDemo::Search::slow);
        TermKeywordsSheet sheet(demo.data.stores(), demo.app, QStringLiteral("habit tracker"));
        sheet.setAttribute(Qt::WA_DontShowOnScreen);
        sheet.show();
        ok = shoot(sheet, name("term-keywords-loading")) && ok;
    }
    {
        SheetDemo demo(SheetDemo::Search::answered);
        TermKeywordsSheet sheet(demo.data.stores(), demo.app, QStringLiteral("habit"));
        showLoaded(sheet);
        // Taking the first element of an empty list is not allowed, so the pick is made only if
        // the search found keywords.
        if (!sheet.keywords().isEmpty())
            sheet.toggle(sheet.keywords().first().text);
        ok = shoot(sheet, name("term-keywords-list")) && ok;
    }
    {
        // The 503 reply ends the search without results, and showLoaded waits for that end so that
        // the picture shows the empty state and not the loading one.
        SheetDemo demo(SheetDemo::Search::failing);
        TermKeywordsSheet sheet(demo.data.stores(), demo.app, QStringLiteral("zzz"));
        showLoaded(sheet);
        ok = shoot(sheet, name("term-keywords-empty")) && ok;
    }
    return ok;
}
