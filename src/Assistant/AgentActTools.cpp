/*
 * Carries out the assistant's requests to change the workspace: tracking and untracking apps,
 * adding, removing, tagging and annotating keywords, and moving the window to another app,
 * storefront, page or view. The tools that alter an app or its keywords first resolve what they
 * act on, then change the store, and treat a failed save as an error, so a success result is built
 * only once the store has accepted the change. Each tool returns JSON for the model and a short
 * line of text, sometimes with a table as a widget. Unusable arguments raise a WorkspaceError.
 */
#include "Assistant/AgentCompactFigures.h"
#include "Assistant/AgentToolArguments.h"
#include "Assistant/AgentToolKit.h"

#include "Model/Country.h"
#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Model/WorkspaceError.h"
#include "Research/SuggestionStore.h"
#include "Services/AppStoreClient.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"

#include <QSet>

namespace Velmora::Assistant {

namespace {

QStringList textsOf(const QList<Model::Keyword *> &keywords)
{
    QStringList texts;
    for (const Model::Keyword *keyword : keywords)
        texts.append(keyword->text());
    return texts;
}

AgentJSON textArray(const QStringList &texts)
{
    AgentJSON::Array items;
    for (const QString &text : texts)
        items.append(AgentJSON(text));
    return AgentJSON(items);
}

// A text argument that may be empty: present with a scalar value (an empty text clears).
std::optional<QString> clearableText(const QString &key, const AgentJSON::Object &arguments)
{
    // A missing key and a value with no text form both give no value, so the caller leaves its
    // setting alone. A text of only spaces trims to an empty but present result, which clears it.
    const auto it = arguments.constFind(key);
    if (it == arguments.constEnd())
        return std::nullopt;
    const std::optional<QString> value = it->stringValue();
    return value ? std::optional<QString>(value->trimmed()) : std::nullopt;
}

// Checks the shape only, so two letters that name no country pass too. QChar::isLetter accepts
// letters beyond ASCII, hence the test against 128: "gb" passes, "g1" fails on the letter test and
// "éa" on the range test.
bool isTwoLetterCode(const QString &code)
{
    return code.size() == 2 && code.at(0).isLetter() && code.at(1).isLetter() && code.at(0).unicode() < 128 &&
           code.at(1).unicode() < 128;
}

} // namespace

// Sorts the requested phrases into new and already tracked ones, saves the new ones and answers
// with a table of their rows. A phrase counts as tracked only within the app's storefront, so one
// tracked for another country can still be added.
AgentToolOutput AgentToolKit::addKeywords(const AgentJSON::Object &arguments, const std::optional<AgentToolTarget> &target)
{
    Model::TrackedApp &app = changedApp(arguments, target);
    const QString code = store().country(app).code;
    QSet<QString> trackedTexts;
    const QList<Model::Keyword *> keywords = app.keywords();
    for (const Model::Keyword *keyword : keywords) {
        if (keyword->countryCode() == code)
            trackedTexts.insert(keyword->text());
    }
    const QStringList phrases = keywordPhrases(arguments);
    if (phrases.isEmpty())
        throw Model::WorkspaceError(QStringLiteral("No terms to add."));
    QStringList fresh;
    QStringList alreadyTracked;
    // The match is exact, so phrases have to arrive in the same form as the stored texts. With
    // "photo" tracked, the request photo, collage, collage leaves "photo" in alreadyTracked and a
    // single "collage" in fresh.
    for (const QString &phrase : phrases) {
        if (trackedTexts.contains(phrase))
            alreadyTracked.append(phrase);
        else if (!fresh.contains(phrase))
            fresh.append(phrase);
    }
    if (fresh.isEmpty()) {
        const AgentJSON json = AgentJSON::object({{QStringLiteral("added"), AgentJSON(AgentJSON::Array())},
                                                  {QStringLiteral("alreadyTracked"), textArray(alreadyTracked)},
                                                  {QStringLiteral("message"), app.name() + QStringLiteral(" already tracks all of those.")}});
        return AgentToolOutput{json, QStringLiteral("Already tracked"), std::nullopt, std::nullopt};
    }

    // What the store takes of them (it also refuses phrases longer than any search term); a count
    // short of that means the save failed and nothing was added.
    const Store::AppStore::KeywordAddition addition = store().keywordAddition(fresh, &app);
    const int added = store().addKeywordPhrases(fresh, &app, true);
    // The count is held against newPhrases, not fresh, because refused phrases are expected to be
    // absent. If one of five fresh phrases is refused, newPhrases has four and an added count of 4
    // is full success.
    if (added < addition.newPhrases.size())
        requireSaved(false);
    QString message = QStringLiteral("Tracking now. Their live metrics are filling in behind this, so do not call "
                                     "refresh_keywords for them.");
    if (addition.refusal)
        message += u' ' + *addition.refusal;
    AgentKeywordTable table{QStringLiteral("Now tracking"), {}};
    const QList<Model::Keyword *> rows = m_queries.queries().keywordsMatching(addition.newPhrases, app);
    for (const Model::Keyword *keyword : rows)
        table.rows.append(keywordTableCell(m_queries.keywordRow(*keyword)));
    const AgentJSON json = AgentJSON::object({{QStringLiteral("added"), textArray(addition.newPhrases)},
                                              {QStringLiteral("alreadyTracked"), textArray(alreadyTracked)},
                                              {QStringLiteral("storefront"), code},
                                              {QStringLiteral("message"), message}});
    return AgentToolOutput{json,
                           QStringLiteral("Added ") + countedText(addition.newPhrases.size(), QStringLiteral("keyword")) +
                               QStringLiteral(" to ") + app.name(),
                           AgentWidget(table), std::nullopt};
}

// Deletes keywords from one app. When approvedKeywords yields a list, that list replaces the terms
// in the arguments, so what was approved is what gets deleted.
AgentToolOutput AgentToolKit::removeKeywords(const AgentJSON::Object &arguments,
                                             const std::optional<AgentToolTarget> &target)
{
    Model::TrackedApp &app = changedApp(arguments, target);
    const auto it = arguments.constFind(QStringLiteral("terms"));
    const QStringList terms = it == arguments.constEnd() ? QStringList() : it->stringList();
    QList<Model::Keyword *> matches =
        approvedKeywords(target, app).value_or(m_queries.queries().keywordsMatching(terms, app));
    // An approved list that is empty ends here too, since value_or falls back to the terms only
    // when there is no list at all.
    if (matches.isEmpty())
        throw Model::WorkspaceError(QStringLiteral("None of those terms are tracked for ") + app.name() + u'.');
    // The texts are copied before the delete because the result still needs them and the keyword
    // pointers must not be read afterwards.
    const QStringList removed = textsOf(matches);
    requireSaved(store().deleteKeywords(matches));
    // app.keywords() mixes countries, as the filter in addKeywords shows, so "remaining" is not
    // limited to one storefront.
    const AgentJSON json = AgentJSON::object({{QStringLiteral("removed"), textArray(removed)},
                                              {QStringLiteral("remaining"), qint64(app.keywords().size())}});
    return AgentToolOutput{json,
                           QStringLiteral("Removed ") + countedText(removed.size(), QStringLiteral("keyword")) +
                               QStringLiteral(" from ") + app.name(),
                           std::nullopt, std::nullopt};
}

// Adds one tag to the matching keywords, or takes it off them when the "remove" flag is set.
// Keywords are chosen as in removeKeywords: an approved list wins over the terms.
AgentToolOutput AgentToolKit::tagKeywords(const AgentJSON::Object &arguments, const std::optional<AgentToolTarget> &target)
{
    Model::TrackedApp &app = changedApp(arguments, target);
    const std::optional<QString> tag = AgentJSON::argumentString(QStringLiteral("tag"), arguments);
    if (!tag)
        throw Model::WorkspaceError(QStringLiteral("A \"tag\" is required."));
    const auto it = arguments.constFind(QStringLiteral("terms"));
    const QStringList terms = it == arguments.constEnd() ? QStringList() : it->stringList();
    const QList<Model::Keyword *> matches =
        approvedKeywords(target, app).value_or(m_queries.queries().keywordsMatching(terms, app));
    if (matches.isEmpty())
        throw Model::WorkspaceError(QStringLiteral("None of those terms are tracked for ") + app.name() + u'.');
    const bool removing = argumentFlag(QStringLiteral("remove"), arguments, false);
    requireSaved(removing ? store().removeTag(*tag, matches) : store().addTag(*tag, matches));
    const AgentJSON json = AgentJSON::object({{QStringLiteral("tag"), *tag},
                                              {QStringLiteral("removed"), removing},
                                              {QStringLiteral("keywords"), textArray(textsOf(matches))}});
    return AgentToolOutput{json,
                           (removing ? QStringLiteral("Untagged ") : QStringLiteral("Tagged ")) +
                               countedText(matches.size(), QStringLiteral("keyword")) + u' ' + quotedText(*tag),
                           std::nullopt, std::nullopt};
}

// Replaces the note on a single keyword. Only the first approved keyword is used, and unlike in
// removeKeywords an empty approved list falls back to the term in the arguments.
AgentToolOutput AgentToolKit::noteKeyword(const AgentJSON::Object &arguments, const std::optional<AgentToolTarget> &target)
{
    Model::TrackedApp &app = changedApp(arguments, target);
    Model::Keyword *keyword = nullptr;
    if (const std::optional<QList<Model::Keyword *>> approved = approvedKeywords(target, app); approved && !approved->isEmpty())
        keyword = approved->constFirst();
    else
        keyword = m_queries.queries().resolveKeyword(AgentJSON::argumentString(QStringLiteral("term"), arguments), app);
    // A note is a text; anything else would silently clear what the user wrote.
    const auto it = arguments.constFind(QStringLiteral("notes"));
    if (it == arguments.constEnd() || !it->isString())
        throw Model::WorkspaceError(
            QStringLiteral("A \"notes\" text is required. Pass an empty text to clear the note."));
    const QString note = it->toString().trimmed();
    // setNotes changes the live keyword before anything is saved. The old text is kept so that a
    // failed save can put it back; otherwise the app would go on holding a note that was never
    // stored. The restore has to come before requireSaved(false), which reports the failed save as
    // an error.
    const QString previous = keyword->notes();
    keyword->setNotes(note);
    if (!store().save()) {
        keyword->setNotes(previous);
        requireSaved(false);
    }
    const AgentJSON json = AgentJSON::object({{QStringLiteral("term"), keyword->text()}, {QStringLiteral("notes"), note}});
    return AgentToolOutput{json,
                           (note.isEmpty() ? QStringLiteral("Cleared the note on ") : QStringLiteral("Noted ")) +
                               quotedText(keyword->text()),
                           std::nullopt, std::nullopt};
}

// Looks the app up by id, stores it, and on request seeds it with keywords from its listing. The
// arguments and progress callback are taken by value because the coroutine suspends, and
// references to the caller's objects might not outlive the wait.
QCoro::Task<AgentToolOutput> AgentToolKit::trackApp(AgentJSON::Object arguments, Progress progress, Support::CancelToken)
{
    const auto it = arguments.constFind(QStringLiteral("appId"));
    const std::optional<qint64> id = it == arguments.constEnd() ? std::nullopt : it->intValue();
    if (!id)
        throw Model::WorkspaceError(QStringLiteral("An \"appId\" is required. Use search_apps to find one."));
    const auto trackedApps = [this] {
        try {
            return m_queries.queries().trackedApps();
        } catch (...) {
            return QList<Model::TrackedApp *>(); // an unreadable workspace counts no apps here
        }
    };
    // An app that is already tracked is answered before any lookup and left as it is, even when
    // "withKeywords" is set.
    for (Model::TrackedApp *app : trackedApps()) {
        if (app->trackId() == *id) {
            const AgentJSON json = AgentJSON::object({{QStringLiteral("alreadyTracked"), true}, {QStringLiteral("name"), app->name()}});
            co_return AgentToolOutput{json, app->name() + QStringLiteral(" is already tracked"), std::nullopt, std::nullopt};
        }
    }
    progress(QStringLiteral("Looking up the app…"));
    // The code is fixed before the wait, so the lookup, the error text and the table cell name the
    // same storefront even if the user picks another country meanwhile.
    const QString code = store().selectedCountry().code;
    QList<Model::AppStoreApp> found;
    try {
        auto lookup = m_workspace.appStoreClient.lookupApps(QList<qint64>{*id}, code,
                                                            Support::FetchContext::forUser("Assistant.trackApp"));
        found = co_await lookup;
    } catch (...) {
        found.clear(); // the lookup's own failure reads as no such app
    }
    // An empty list covers an unknown id, an app not offered in this storefront and a lookup that
    // threw; the message is the same for each.
    if (found.isEmpty())
        throw Model::WorkspaceError(QStringLiteral("No App Store app with id ") + QString::number(*id) +
                                    QStringLiteral(" in the ") + code.toUpper() + QStringLiteral(" store."));
    const Model::AppStoreApp record = found.constFirst();
    const bool seeding = argumentFlag(QStringLiteral("withKeywords"), arguments, false);
    if (seeding)
        progress(QStringLiteral("Adding ") + record.trackName + QStringLiteral(" and mining its listing for keywords…"));
    // The two ways report success differently. insertApp returns whether it worked, but no result
    // is read from addApp, so the store is asked for the app afterwards and its absence is treated
    // as a failed save.
    if (seeding) {
        // The suggestion store tracks the app and seeds it with the first phrases mined from its listing.
        auto adding = m_workspace.suggestions.addApp(record);
        co_await adding;
        if (!store().trackedApp(record.trackId))
            requireSaved(false);
    } else if (!store().insertApp(record)) {
        requireSaved(false);
    }
    qint64 seeded = 0;
    for (Model::TrackedApp *tracked : trackedApps()) {
        if (tracked->trackId() == *id) {
            seeded = tracked->keywords().size();
            break;
        }
    }
    const AgentJSON json = AgentJSON::object({{QStringLiteral("appId"), *id},
                                              {QStringLiteral("name"), record.trackName},
                                              {QStringLiteral("keywordsSeeded"), seeded}});
    AgentAppCell cell;
    cell.appId = record.trackId;
    cell.name = record.trackName;
    cell.iconURL = record.artworkUrl100;
    cell.subtitle = record.sellerName;
    cell.rating = record.averageUserRating;
    cell.ratingCount = record.userRatingCount;
    cell.countryCode = code;
    co_return AgentToolOutput{json, QStringLiteral("Now tracking ") + record.trackName,
                              AgentWidget(AgentAppTable{QStringLiteral("Added to your apps"), {cell}}), std::nullopt};
}

AgentToolOutput AgentToolKit::untrackApp(const AgentJSON::Object &arguments, const std::optional<AgentToolTarget> &target)
{
    Model::TrackedApp &app = changedApp(arguments, target);
    // Name and keyword count are read before deleteApp, because app refers to the very object
    // being deleted and the result needs both.
    const QString name = app.name();
    const qint64 count = app.keywords().size();
    requireSaved(store().deleteApp(&app));
    const AgentJSON json = AgentJSON::object({{QStringLiteral("removed"), name}, {QStringLiteral("keywordsDeleted"), count}});
    return AgentToolOutput{json, QStringLiteral("Stopped tracking ") + name, std::nullopt, std::nullopt};
}

// Applies the given arguments in a fixed order: app, country, page, view, sort, search, tag. The
// list "moved" gathers a phrase for each move to build the answer. The order matters where steps
// touch the same state: view runs after page and closes any global page, so page "trending" with
// view "ranking" ends in the ranking view, though both are reported.
AgentToolOutput AgentToolKit::goTo(const AgentJSON::Object &arguments)
{
    using Store::AppStore;
    Store::AppStore &workspace = store();
    QStringList moved;
    if (AgentJSON::argumentString(QStringLiteral("app"), arguments)) {
        Model::TrackedApp &app = resolveApp(arguments);
        const Model::TrackedApp *selected = workspace.selectedApp();
        if (!selected || selected->trackId() != app.trackId()) {
            workspace.setSelectedApp(&app);
            moved.append(QStringLiteral("selected ") + app.name());
        }
        // A global page takes the place of the app workspace, so it is closed whichever app was
        // selected; a page argument further down can open one again.
        workspace.setGlobalPage(std::nullopt);
    }
    if (const std::optional<QString> country = AgentJSON::argumentString(QStringLiteral("country"), arguments)) {
        const QString code = country->toLower();
        if (!isTwoLetterCode(code))
            throw Model::WorkspaceError(QStringLiteral("Unknown storefront \"") + *country +
                                        QStringLiteral("\". Use a two-letter code such as us or gb."));
        const Model::Country storefront = Model::Country::lookup(code);
        workspace.selectCountry(storefront);
        moved.append(QStringLiteral("switched to the ") + storefront.name + QStringLiteral(" store"));
    }
    if (const std::optional<QString> given = AgentJSON::argumentString(QStringLiteral("page"), arguments)) {
        const QString page = given->toLower();
        if (page == QLatin1String("workspace")) {
            workspace.setGlobalPage(std::nullopt);
            moved.append(QStringLiteral("opened the app workspace"));
        } else if (page == QLatin1String("trending") || page == QLatin1String("categories")) {
            workspace.setGlobalPage(page == QLatin1String("trending") ? AppStore::GlobalPage::trending
                                                                      : AppStore::GlobalPage::categories);
            moved.append(QStringLiteral("opened ") + page);
        } else if (page == QLatin1String("searchads") || page == QLatin1String("search_ads") || page == QLatin1String("ads")) {
            workspace.setGlobalPage(AppStore::GlobalPage::searchAds);
            moved.append(QStringLiteral("opened ") + page);
        } else {
            throw Model::WorkspaceError(QStringLiteral("Unknown page \"") + page +
                                        QStringLiteral("\". Use workspace, trending, categories or searchAds."));
        }
    }
    if (const std::optional<QString> given = AgentJSON::argumentString(QStringLiteral("view"), arguments)) {
        const QString view = given->toLower();
        // Stays empty until a name matches, so the test after the chain catches unknown views.
        // Several spellings can lead to one mode: "space", "your space" and "aggregate" all give
        // aggregate.
        std::optional<AppStore::ViewMode> mode;
        if (view == QLatin1String("keywords"))
            mode = AppStore::ViewMode::keywords;
        else if (view == QLatin1String("ranking") || view == QLatin1String("ranking for") || view == QLatin1String("rankingfor"))
            mode = AppStore::ViewMode::ranking;
        else if (view == QLatin1String("space") || view == QLatin1String("your space") || view == QLatin1String("aggregate"))
            mode = AppStore::ViewMode::aggregate;
        else if (view == QLatin1String("competitors"))
            mode = AppStore::ViewMode::competitors;
        else if (view == QLatin1String("trending"))
            mode = AppStore::ViewMode::trending;
        if (!mode)
            throw Model::WorkspaceError(QStringLiteral("Unknown view \"") + view +
                                        QStringLiteral("\". Use keywords, ranking, space, competitors or trending."));
        workspace.setGlobalPage(std::nullopt);
        workspace.setViewMode(*mode);
        moved.append(QStringLiteral("opened ") + AppStore::rawValue(*mode));
    }
    if (const std::optional<QString> given = AgentJSON::argumentString(QStringLiteral("sort"), arguments)) {
        const QString sort = given->toLower();
        std::optional<AppStore::KeywordSort> order;
        QStringList titles;
        // The loop does two jobs: it finds the first sort whose raw value matches in lower case,
        // and it gathers all the titles for the error message, which is why it does not stop at a
        // match.
        for (const AppStore::KeywordSort candidate : AppStore::allKeywordSorts()) {
            titles.append(AppStore::rawValue(candidate));
            if (!order && AppStore::rawValue(candidate).toLower() == sort)
                order = candidate;
        }
        if (!order)
            throw Model::WorkspaceError(QStringLiteral("Unknown sort \"") + sort + QStringLiteral("\". Use one of: ") +
                                        titles.join(QStringLiteral(", ")));
        workspace.setKeywordSort(*order);
        moved.append(QStringLiteral("sorted by ") + AppStore::rawValue(*order));
    }
    if (const std::optional<QString> search = clearableText(QStringLiteral("search"), arguments)) {
        workspace.setSearchText(*search);
        moved.append(search->isEmpty() ? QStringLiteral("cleared the search box")
                                       : QStringLiteral("searched ") + quotedText(*search));
    }
    if (const std::optional<QString> tag = clearableText(QStringLiteral("tag"), arguments)) {
        // The filter is an optional, so clearing it means passing no value; the search box above
        // takes the empty text itself.
        workspace.setActiveTagFilter(tag->isEmpty() ? std::nullopt : tag);
        moved.append(tag->isEmpty() ? QStringLiteral("cleared the tag filter") : QStringLiteral("filtered to ") + quotedText(*tag));
    }
    if (moved.isEmpty()) {
        return AgentToolOutput{
            AgentJSON::object({{QStringLiteral("message"), QStringLiteral("Nothing to change: the window is already there.")}}),
            QStringLiteral("Already there"), std::nullopt, std::nullopt};
    }
    const QString phrases = moved.join(QStringLiteral(", "));
    QString detail = phrases;
    // Index 0 exists because "moved" is not empty and its phrases start with fixed words.
    // "selected My App, opened trending" becomes "Selected My App, opened trending" here, while
    // the JSON keeps the lower-case form.
    detail[0] = detail.at(0).toUpper();
    const AgentJSON json = AgentJSON::object(
        {{QStringLiteral("moved"), phrases},
         {QStringLiteral("message"),
          QStringLiteral("The window is showing this now, so describe it rather than telling the user where to click.")}});
    return AgentToolOutput{json, detail, std::nullopt, std::nullopt};
}

} // namespace Velmora::Assistant
