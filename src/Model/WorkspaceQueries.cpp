/*
 * Turns free-form text into tracked apps and keywords of the workspace by trying ever looser
 * matches. Input is trimmed and lower-cased before it is compared with names and terms. The single
 * look-ups throw a WorkspaceError when nothing fits, and for apps the sentence lists the names to
 * choose from, while keywordsMatching() just returns fewer results. Apps are fetched from the
 * store's context on each call, so nothing is cached here.
 */
#include "Model/WorkspaceQueries.h"

#include "Model/Keyword.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"

#include <QRegularExpression>
#include <QSet>

namespace Velmora::Model {

namespace {

QString namesOf(const QList<TrackedApp *> &apps)
{
    QStringList names;
    names.reserve(apps.size());
    for (const TrackedApp *app : apps)
        names.append(app->name());
    return names.join(QStringLiteral(", "));
}

// Trims white space and line breaks; none stays none.
std::optional<QString> trimmedText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    // Blank text becomes none as well, so callers have a single case for "nothing given".
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<qint64> wholeNumber(const QString &text)
{
    // Only an optional sign and digits count as an id. Digits too long for 64 bits, such as
    // "99999999999999999999", also give none, and resolveApp() then treats them as a name.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

} // namespace

// Keeps a reference, so the store must outlive this object.
WorkspaceQueries::WorkspaceQueries(WorkspaceSource &store)
    : m_store(store)
{
}

QList<TrackedApp *> WorkspaceQueries::trackedApps() const
{
    return m_store.context().fetchAppsBySortIndex();
}

TrackedApp *WorkspaceQueries::resolveApp(const std::optional<QString> &text) const
{
    // Fetched before the text is looked at, so an empty workspace gets its own message whatever
    // was asked.
    const QList<TrackedApp *> apps = trackedApps();
    if (apps.isEmpty())
        throw WorkspaceError(QStringLiteral("No apps are tracked in Velmora yet. Add one in the app first."));

    const std::optional<QString> query = trimmedText(text);
    if (!query) {
        if (TrackedApp *selected = m_store.selectedApp())
            return selected;
        throw WorkspaceError(QStringLiteral("Which app? Tracked apps: ") + namesOf(apps));
    }

    // An id that matches no app is tried as a name before giving up.
    if (const auto trackId = wholeNumber(*query)) {
        for (TrackedApp *app : apps) {
            if (app->trackId() == *trackId)
                return app;
        }
    }

    // With apps "Notes" and "Notes Pro", "notes" returns the first by exact match, "pro" finds the
    // second as the only partial match, and "note" fits both and throws.
    const QString needle = query->toLower();
    for (TrackedApp *app : apps) {
        if (app->name().toLower() == needle)
            return app;
    }
    QList<TrackedApp *> partial;
    for (TrackedApp *app : apps) {
        if (app->name().toLower().contains(needle))
            partial.append(app);
    }
    if (partial.size() == 1)
        return partial.front();
    // The two-argument arg() fills both places in one pass, so a "%2" inside the query is not
    // taken for a placeholder.
    if (partial.size() > 1)
        throw WorkspaceError(QStringLiteral("\"%1\" matches several apps: %2").arg(*query, namesOf(partial)));
    throw WorkspaceError(QStringLiteral("No tracked app called \"%1\". Tracked apps: %2").arg(*query, namesOf(apps)));
}

Keyword *WorkspaceQueries::resolveKeyword(const std::optional<QString> &term, TrackedApp &app) const
{
    const std::optional<QString> query = trimmedText(term);
    if (!query)
        throw WorkspaceError(QStringLiteral("A \"term\" is required."));
    const QString needle = query->toLower();
    for (Keyword *keyword : app.keywords()) {
        if (keyword->text().toLower() == needle)
            return keyword;
    }
    throw WorkspaceError(QStringLiteral("%1 does not track \"%2\". Call list_keywords to see what it does track.")
                             .arg(app.name(), *query));
}

QList<Keyword *> WorkspaceQueries::keywordsMatching(const QStringList &terms, TrackedApp &app) const
{
    // The set merges repeated terms: " Maps ", "maps" and "" leave just "maps".
    QSet<QString> wanted;
    for (const QString &term : terms) {
        const QString needle = term.trimmed().toLower();
        if (!needle.isEmpty())
            wanted.insert(needle);
    }
    QList<Keyword *> matches;
    if (wanted.isEmpty())
        return matches;
    // Walking the app's keywords rather than the terms keeps the app's order. Terms that match
    // nothing are skipped without an error, unlike in resolveKeyword().
    for (Keyword *keyword : app.keywords()) {
        if (wanted.contains(keyword->text().toLower()))
            matches.append(keyword);
    }
    return matches;
}

} // namespace Velmora::Model
