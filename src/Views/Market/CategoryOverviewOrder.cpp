/*
 * Works out the order, scale and wording of the category table without touching a widget.
 * ordered() and maxAudience() read summaries through a lookup that is passed in, so the page's
 * refresh() can give both the same list from categories() and the same lookup. afterClick() turns
 * a header click into the next sort state, which the page stores and hands back to ordered(). The
 * remaining functions choose the status line and the help texts.
 */
#include "Views/Market/CategoryOverviewRow.h"
#include "Views/Market/CategoryOverviewView.h"

#include <algorithm>

namespace Velmora::Views {

namespace {

using Services::CategorySummary;
using SortKey = CategoryOverviewView::SortKey;

// A summary that lacks an estimate counts as -1 here, below a real figure of 0, so descending
// order puts it after the zeros and ascending order before them. ordered() deals with the name key
// before it calls this, so the 0 at the end is no more than a fallback.
double sortValue(const CategorySummary &summary, SortKey key)
{
    switch (key) {
    case SortKey::demand:
        return summary.demand;
    case SortKey::difficulty:
        return summary.difficulty;
    case SortKey::downloads:
        return summary.estDailyDownloads ? double(*summary.estDailyDownloads) : -1;
    case SortKey::mrr:
        return summary.estMonthlyRevenue.value_or(-1);
    case SortKey::subscription:
        return summary.subscriptionShare;
    case SortKey::name:
        break;
    }
    return 0;
}

// Plain comparison of the names, code unit by code unit, whatever the user's language.
bool nameBefore(const Model::AppGenre &a, const Model::AppGenre &b)
{
    return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
}

} // namespace

// The entry with id 0 is left out. Sorting, the largest audience, the progress counts and the
// reload all run over this list, so their totals agree.
QList<Model::AppGenre> CategoryOverviewView::categories()
{
    QList<Model::AppGenre> genres;
    for (const Model::AppGenre &genre : Model::AppGenre::all()) {
        if (genre.id != 0)
            genres.append(genre);
    }
    return genres;
}

// Takes the list by value, sorts that copy and returns it. Sorting by name returns early and never
// calls summaryOf.
QList<Model::AppGenre> CategoryOverviewView::ordered(QList<Model::AppGenre> genres, SortKey key, bool ascending,
                                                     const SummaryOf &summaryOf)
{
    if (key == SortKey::name) {
        std::stable_sort(genres.begin(), genres.end(), [ascending](const Model::AppGenre &a, const Model::AppGenre &b) {
            return ascending ? nameBefore(a, b) : nameBefore(b, a);
        });
        return genres;
    }
    // Looked up once per category rather than once per comparison.
    QHash<int, std::optional<CategorySummary>> summaries;
    for (const Model::AppGenre &genre : std::as_const(genres))
        summaries.insert(genre.id, summaryOf(genre.id));
    std::stable_sort(genres.begin(), genres.end(), [&](const Model::AppGenre &a, const Model::AppGenre &b) {
        // Each id was inserted above, so these lookups find an entry and never grow the hash. An
        // insertion at the second lookup could move the entry that `first` refers to.
        const std::optional<CategorySummary> &first = summaries[a.id];
        const std::optional<CategorySummary> &second = summaries[b.id];
        // Categories without figures go last whichever way the column runs.
        if (first.has_value() != second.has_value())
            return first.has_value();
        // Neither category has a summary here, so they go by name, in the same direction whichever
        // way the column runs.
        if (!first)
            return nameBefore(a, b);
        const double x = sortValue(*first, key);
        const double y = sortValue(*second, key);
        if (x != y)
            return ascending ? x < y : x > y;
        // Equal figures fall back to A to Z even in a descending column: with demand 40 each,
        // "Books" stays above "Games".
        return nameBefore(a, b);
    });
    return genres;
}

// Clicking the current column flips its direction, and another column starts descending: (demand,
// false) becomes (demand, true) on demand, and (mrr, false) on mrr.
std::pair<SortKey, bool> CategoryOverviewView::afterClick(SortKey current, bool ascending, SortKey clicked)
{
    if (clicked == current)
        return {current, !ascending};
    return {clicked, false};
}

// Incomplete summaries are skipped, as the rows skip them when they compare. The result is 0 when
// none is complete, which a row takes as nothing to compare with.
double CategoryOverviewView::maxAudience(const QList<Model::AppGenre> &genres, const SummaryOf &summaryOf)
{
    double largest = 0;
    for (const Model::AppGenre &genre : genres) {
        const std::optional<CategorySummary> summary = summaryOf(genre.id);
        if (summary && summary->isComplete())
            largest = std::max(largest, CategoryOverviewRow::audienceFigure(*summary));
    }
    return largest;
}

// A reload takes precedence over a sweep: with 3 of 20 reloaded the text is "Reloading 3 of 20",
// however many are complete. No value means there is nothing to report, and the page hides the
// label.
std::optional<QString> CategoryOverviewView::statusText(bool refreshing, int refreshed, int complete, int total,
                                                        bool sweeping)
{
    if (refreshing)
        return tr("Reloading ") + QString::number(refreshed) + tr(" of ") + QString::number(total);
    if (complete < total && sweeping)
        return tr("Loading ") + QString::number(complete) + tr(" of ") + QString::number(total);
    return std::nullopt;
}

QString CategoryOverviewView::helpText(SortKey key)
{
    switch (key) {
    case SortKey::name:
        return tr("Sort alphabetically.");
    case SortKey::demand:
        return tr("How big this category's audience is, 0 to 100, based on the rating volume of its leading apps.");
    case SortKey::difficulty:
        return tr("How entrenched this category's top apps are, 0 to 100. Higher is harder to break into.");
    case SortKey::downloads:
        return tr("Top 100 estimated downloads per day. The combined modeled estimate for the unique top 100 grossing "
                  "apps in this category. Not the category's total downloads, and not the sum of its keyword figures.");
    case SortKey::mrr:
        return tr("Top 100 estimated new revenue per month, summed across the unique top 100 grossing apps in this "
                  "category: new installs, times a conversion rate, times each app's real price. Counts each new "
                  "subscriber's first month only, never the existing base, so it is far below what the category "
                  "earns. Apps whose price has not been read yet are excluded rather than guessed.");
    case SortKey::subscription:
        return tr("Share of the category's top apps that sell subscriptions.");
    }
    return {};
}

QString CategoryOverviewView::comparedColumnHelp()
{
    return tr("How this category's audience compares to the largest one loaded, measured by the combined lifetime "
              "ratings of each category's sampled top apps. The marker sits on a square-root axis with ticks at 1%, "
              "10%, 50% and 100%: it keeps the big categories distinguishable from each other while small ones stay "
              "visible. The percentage beside it is the real share.");
}

QString CategoryOverviewView::topAppsColumnHelp()
{
    return tr("The apps this category's figures are built from: its top grossing chart, up to 100 deep. The count is "
              "how many were actually found, which is fewer than 100 in a small category.");
}

} // namespace Velmora::Views
