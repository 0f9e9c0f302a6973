#include "Views/Kit/Format.h"

#include "Model/NumberLocale.h"

#include <QCoreApplication>
#include <QLocale>

#include <cstdlib>

namespace Velmora::Views {
namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Velmora::Views::Format", text);
}

// One unit of the relative date: amount and the words for it.
QString relative(qint64 amount, bool past, const char *unit, const char *units, const char *lastWord,
                 const char *nextWord)
{
    if (amount == 1 && lastWord)
        return past ? tr(lastWord) : tr(nextWord);
    const QString counted = inflect(amount, tr(unit), tr(units));
    return past ? tr("%1 ago").arg(counted) : tr("in %1").arg(counted);
}

} // namespace

QString formatGroupedCount(qint64 count)
{
    // Beside "$1.5K" and "4.5" the digits are grouped one way, whatever the user's locale.
    return Model::numberLocale().toString(count);
}

QString formatOneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

QString inflect(qint64 count, const QString &singular, const QString &plural)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? singular : plural);
}

QString formatRelativeDate(const QDateTime &date, const QDateTime &now)
{
    const qint64 seconds = date.secsTo(now);
    const bool past = seconds >= 0;
    const qint64 span = std::llabs(seconds);
    if (span < 1)
        return tr("now");
    if (span < 60)
        return relative(span, past, "second", "seconds", nullptr, nullptr);
    if (span < 3600)
        return relative(span / 60, past, "minute", "minutes", nullptr, nullptr);
    // From a day on, count calendar days in local time, as a reader would.
    const qint64 days = std::llabs(date.toLocalTime().date().daysTo(now.toLocalTime().date()));
    if (span < 86400)
        return relative(span / 3600, past, "hour", "hours", nullptr, nullptr);
    if (days < 7)
        return relative(std::max<qint64>(days, 1), past, "day", "days", "yesterday", "tomorrow");
    if (days < 30)
        return relative(days / 7, past, "week", "weeks", "last week", "next week");
    if (days < 365)
        return relative(days / 30, past, "month", "months", "last month", "next month");
    return relative(days / 365, past, "year", "years", "last year", "next year");
}

} // namespace Velmora::Views
