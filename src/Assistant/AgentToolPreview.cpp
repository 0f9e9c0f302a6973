/*
 * Turns a proposed tool call into the approval card the user sees, and fixes what the change will
 * act on. The preview first resolves the app for the tools that need one, then branches on the
 * tool's name to word the card. Along the way it fills one target with the app's id and the ids of
 * the matched keywords, and the card carries that target on to the run. A failed look-up does not
 * stop the card: its message is stored in the target instead. No card comes back for a tool
 * without a branch here, or when the terms a branch insists on are missing.
 */
#include "Assistant/AgentToolArguments.h"
#include "Assistant/AgentToolKit.h"

#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Model/WorkspaceError.h"

namespace Velmora::Assistant {

namespace {

// A missing "terms" argument gives an empty list, so each caller decides whether that means no
// card.
QStringList termsOf(const AgentJSON::Object &arguments)
{
    const auto it = arguments.constFind(QStringLiteral("terms"));
    return it == arguments.constEnd() ? QStringList() : it->stringList();
}

QString keywordCount(qint64 count)
{
    return countedText(count, QStringLiteral("keyword"));
}

// "habit tracker (GB)": a keyword and the storefront it is tracked in.
QString keywordWithStorefront(const Model::Keyword &keyword)
{
    return keyword.text() + QStringLiteral(" (") + keyword.countryCode().toUpper() + u')';
}

// Ids, unlike pointers, stay harmless in the target if a keyword is deleted before the change
// runs.
QList<qint64> idsOf(const QList<Model::Keyword *> &keywords)
{
    QList<qint64> ids;
    for (const Model::Keyword *keyword : keywords)
        ids.append(keyword->persistentId());
    return ids;
}

} // namespace

std::optional<AgentApprovalRequest> AgentToolKit::preview(const AgentTool &tool, const AgentJSON::Object &arguments)
{
    const QString &name = tool.name;
    // track_app and create_test_app stay out of this list because the app they concern need not be
    // in the workspace yet.
    const bool takesApp = name == QLatin1String("add_keywords") || name == QLatin1String("remove_keywords") ||
                          name == QLatin1String("tag_keywords") || name == QLatin1String("note_keyword") ||
                          name == QLatin1String("untrack_app") || name == QLatin1String("export_keywords");
    // The app the card names is the app the change acts on (run receives it as the target).
    Model::TrackedApp *app = nullptr;
    AgentToolTarget target;
    if (takesApp) {
        // On failure `app` stays null and trackId unset, so the branches below must test `app`
        // before using it.
        try {
            app = &resolveApp(arguments);
            target.trackId = app->trackId();
        } catch (const Model::WorkspaceError &failure) {
            target.appFailure = failure.message;
        }
    }
    const QString appName = app ? app->name() : QStringLiteral("your app");
    // Besides returning the matches, this writes their ids, or the failure sentence, into
    // `target`. Call it before `target` is copied into a request. Without an app it changes
    // nothing, and the app failure already stored stands.
    const auto matching = [&](const QStringList &terms) {
        if (!app)
            return QList<Model::Keyword *>();
        QList<Model::Keyword *> matches = m_queries.queries().keywordsMatching(terms, *app);
        target.keywordIds = idsOf(matches);
        if (matches.isEmpty())
            target.keywordFailure = QStringLiteral("None of those terms are tracked for ") + app->name() + u'.';
        return matches;
    };

    if (name == QLatin1String("add_keywords")) {
        // What the tool will track: its own phrases, each once.
        QStringList terms = keywordPhrases(arguments);
        // Exact repeats go before counting, so three phrases of which two are identical are
        // announced as 2.
        terms.removeDuplicates();
        if (terms.isEmpty())
            return std::nullopt;
        return AgentApprovalRequest{QStringLiteral("Track ") + keywordCount(terms.size()) + QStringLiteral(" for ") + appName,
                                    terms, false, std::nullopt, target};
    }
    if (name == QLatin1String("remove_keywords")) {
        const QStringList terms = termsOf(arguments);
        if (terms.isEmpty())
            return std::nullopt;
        // With the app known, the card lists what is deleted: every matched keyword of every storefront.
        QStringList details = terms;
        // The number of terms is only the fallback for an unresolved app. One term tracked in
        // three storefronts gives a count of 3 and three detail lines.
        qint64 count = terms.size();
        if (app) {
            const QList<Model::Keyword *> matches = matching(terms);
            details.clear();
            for (const Model::Keyword *keyword : matches)
                details.append(keywordWithStorefront(*keyword));
            count = matches.size();
        }
        // Appended after the list may have been cleared and refilled, so the warning is present in
        // both cases.
        details.append(QStringLiteral("Recorded history for these is deleted with them."));
        return AgentApprovalRequest{QStringLiteral("Stop tracking ") + keywordCount(count) + QStringLiteral(" for ") + appName,
                                    details, true, std::nullopt, target};
    }
    if (name == QLatin1String("tag_keywords")) {
        const QStringList terms = termsOf(arguments);
        // Called for its effect on `target` alone. The summary below counts the terms as given, so
        // one term matched in two storefronts still counts as 1 while the target holds two ids.
        matching(terms);
        const bool removing = argumentFlag(QStringLiteral("remove"), arguments, false);
        const QString tag = AgentJSON::argumentString(QStringLiteral("tag"), arguments).value_or(QString());
        const QString summary = (removing ? QStringLiteral("Remove") : QStringLiteral("Add")) + QStringLiteral(" the tag ") +
                                quotedText(tag) + u' ' + (removing ? QStringLiteral("from") : QStringLiteral("to")) + u' ' +
                                keywordCount(terms.size());
        return AgentApprovalRequest{summary, terms, false, std::nullopt, target};
    }
    if (name == QLatin1String("note_keyword")) {
        const std::optional<QString> term = AgentJSON::argumentString(QStringLiteral("term"), arguments);
        if (!term)
            return std::nullopt;
        if (app) {
            try {
                // Exactly one keyword is resolved here, unlike the term matching above. If the
                // look-up throws, the id list stays empty and the message is kept for the run.
                target.keywordIds = {m_queries.queries().resolveKeyword(term, *app)->persistentId()};
            } catch (const Model::WorkspaceError &failure) {
                target.keywordFailure = failure.message;
            }
        }
        const std::optional<QString> note = AgentJSON::argumentString(QStringLiteral("notes"), arguments);
        return AgentApprovalRequest{QStringLiteral("Write a note on ") + quotedText(*term),
                                    {note.value_or(QStringLiteral("(cleared)"))}, false, std::nullopt, target};
    }
    if (name == QLatin1String("track_app")) {
        const auto it = arguments.constFind(QStringLiteral("appId"));
        // An absent or non-integer id becomes 0, and the card then shows 0.
        const qint64 id = it == arguments.constEnd() ? 0 : it->intValue().value_or(0);
        QStringList details;
        if (argumentFlag(QStringLiteral("withKeywords"), arguments, false))
            details.append(QStringLiteral("Seeded with keywords mined from its listing."));
        // No target is passed, since nothing was resolved for this change.
        return AgentApprovalRequest{QStringLiteral("Start tracking App Store id ") + QString::number(id), details, false,
                                    std::nullopt};
    }
    if (name == QLatin1String("create_test_app")) {
        const QString testName = AgentJSON::argumentString(QStringLiteral("name"), arguments).value_or(QString());
        const std::optional<QString> description = AgentJSON::argumentString(QStringLiteral("description"), arguments);
        return AgentApprovalRequest{QStringLiteral("Create the test app ") + quotedText(testName),
                                    {description.value_or(QStringLiteral("No description"))}, false, std::nullopt};
    }
    if (name == QLatin1String("export_keywords")) {
        return AgentApprovalRequest{QStringLiteral("Copy keywords to the clipboard"),
                                    {QStringLiteral("This replaces the current clipboard contents.")}, false, std::nullopt,
                                    target};
    }
    if (name == QLatin1String("untrack_app")) {
        // Without a resolved app the card repeats the text given under "app", or "this app" when
        // there is none.
        const QString shown = app ? app->name()
                                  : AgentJSON::argumentString(QStringLiteral("app"), arguments).value_or(QStringLiteral("this app"));
        const qint64 count = app ? app->keywords().size() : 0;
        // The flag after the details is true only here and for remove_keywords, the two cards that
        // announce a deletion.
        return AgentApprovalRequest{QStringLiteral("Stop tracking ") + shown,
                                    {keywordCount(count) + QStringLiteral(" and all recorded history are deleted with it. "
                                                                          "This cannot be undone.")},
                                    true, std::nullopt, target};
    }
    // A tool name with no branch above ends here. The caller gets the same empty result as for
    // missing terms, so it cannot tell the two apart.
    return std::nullopt;
}

} // namespace Velmora::Assistant
