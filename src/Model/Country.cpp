/*
 * Holds the fixed storefront table and answers questions about two-letter codes. lookup() scans
 * the table and builds a substitute record for a code that isn't in it, logging a warning. flag()
 * and isWellFormedCode() work on the characters alone and never consult the table, so a code can
 * be well formed, or have a flag, and still be unknown to lookup(). The set of codes already
 * warned about is the only state that changes, and a mutex guards it.
 */
#include "Model/Country.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QSet>

Q_LOGGING_CATEGORY(lcCountry, "velmora.model.country")

namespace Velmora::Model {

namespace {

// Must stay equal to the id in the "us" row of the table, since lookup() gives it to unknown
// codes.
constexpr qint64 unitedStatesStorefront = 143441;

} // namespace

const QList<Country> &Country::all()
{
    // Built on the first call and shared afterwards; initialisation of a local static is
    // thread-safe. Codes have to be lower case here, because lookup() lowers only its argument and
    // compares exactly.
    static const QList<Country> countries{
        {QStringLiteral("us"), QStringLiteral("United States"), 143441},
        {QStringLiteral("gb"), QStringLiteral("United Kingdom"), 143444},
        {QStringLiteral("ca"), QStringLiteral("Canada"), 143455},
        {QStringLiteral("au"), QStringLiteral("Australia"), 143460},
        {QStringLiteral("de"), QStringLiteral("Germany"), 143443},
        {QStringLiteral("fr"), QStringLiteral("France"), 143442},
        {QStringLiteral("it"), QStringLiteral("Italy"), 143450},
        {QStringLiteral("es"), QStringLiteral("Spain"), 143454},
        {QStringLiteral("nl"), QStringLiteral("Netherlands"), 143452},
        {QStringLiteral("se"), QStringLiteral("Sweden"), 143456},
        {QStringLiteral("no"), QStringLiteral("Norway"), 143457},
        {QStringLiteral("dk"), QStringLiteral("Denmark"), 143458},
        {QStringLiteral("fi"), QStringLiteral("Finland"), 143447},
        {QStringLiteral("ch"), QStringLiteral("Switzerland"), 143459},
        {QStringLiteral("at"), QStringLiteral("Austria"), 143445},
        {QStringLiteral("be"), QStringLiteral("Belgium"), 143446},
        {QStringLiteral("ie"), QStringLiteral("Ireland"), 143449},
        {QStringLiteral("pt"), QStringLiteral("Portugal"), 143453},
        {QStringLiteral("pl"), QStringLiteral("Poland"), 143478},
        {QStringLiteral("cz"), QStringLiteral("Czechia"), 143489},
        {QStringLiteral("hu"), QStringLiteral("Hungary"), 143482},
        {QStringLiteral("ro"), QStringLiteral("Romania"), 143487},
        {QStringLiteral("gr"), QStringLiteral("Greece"), 143448},
        {QStringLiteral("tr"), QStringLiteral("Türkiye"), 143480},
        {QStringLiteral("ru"), QStringLiteral("Russia"), 143469},
        {QStringLiteral("ua"), QStringLiteral("Ukraine"), 143492},
        {QStringLiteral("il"), QStringLiteral("Israel"), 143491},
        {QStringLiteral("ae"), QStringLiteral("United Arab Emirates"), 143481},
        {QStringLiteral("sa"), QStringLiteral("Saudi Arabia"), 143479},
        {QStringLiteral("eg"), QStringLiteral("Egypt"), 143516},
        {QStringLiteral("za"), QStringLiteral("South Africa"), 143472},
        {QStringLiteral("ng"), QStringLiteral("Nigeria"), 143561},
        {QStringLiteral("in"), QStringLiteral("India"), 143467},
        {QStringLiteral("pk"), QStringLiteral("Pakistan"), 143477},
        {QStringLiteral("id"), QStringLiteral("Indonesia"), 143476},
        {QStringLiteral("my"), QStringLiteral("Malaysia"), 143473},
        {QStringLiteral("ph"), QStringLiteral("Philippines"), 143474},
        {QStringLiteral("th"), QStringLiteral("Thailand"), 143475},
        {QStringLiteral("vn"), QStringLiteral("Vietnam"), 143471},
        {QStringLiteral("sg"), QStringLiteral("Singapore"), 143464},
        {QStringLiteral("hk"), QStringLiteral("Hong Kong"), 143463},
        {QStringLiteral("tw"), QStringLiteral("Taiwan"), 143470},
        {QStringLiteral("jp"), QStringLiteral("Japan"), 143462},
        {QStringLiteral("kr"), QStringLiteral("South Korea"), 143466},
        {QStringLiteral("cn"), QStringLiteral("China"), 143465},
        {QStringLiteral("br"), QStringLiteral("Brazil"), 143503},
        {QStringLiteral("mx"), QStringLiteral("Mexico"), 143468},
        {QStringLiteral("ar"), QStringLiteral("Argentina"), 143505},
        {QStringLiteral("cl"), QStringLiteral("Chile"), 143483},
        {QStringLiteral("co"), QStringLiteral("Colombia"), 143501},
        {QStringLiteral("nz"), QStringLiteral("New Zealand"), 143461},
    };
    return countries;
}

Country Country::lookup(const QString &code)
{
    // "US" and "us" find the same row. The scan is linear, and the first match is returned as a
    // copy.
    const QString lowered = code.toLower();
    for (const Country &country : all()) {
        if (country.code == lowered)
            return country;
    }
    // An unknown code keeps the US storefront id, so hints and searches may
    // then ask different markets; say so once per code.
    static QMutex mutex;
    // Shared by every caller of this static function, so reads and inserts both happen under the
    // mutex.
    static QSet<QString> reported;
    {
        QMutexLocker locker(&mutex);
        // Codes are remembered as given, so "xx" and "XX" each get a warning. The cap of 256
        // bounds the memory arbitrary input can take; once it is reached, further unknown codes
        // are no longer logged but still get their substitute record.
        if (!reported.contains(code) && reported.size() < 256) {
            reported.insert(code);
            qCWarning(lcCountry) << "unknown storefront code" << code << "uses the US storefront id";
        }
    }
    // "xx" gives code "xx", name "XX" and id 143441. The code isn't lowered, so it can differ in
    // case from the table's codes.
    return Country{code, code.toUpper(), unitedStatesStorefront};
}

QString Country::flag(const QString &code)
{
    QString flag;
    for (const QChar c : code.toUpper()) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
            // 127397 is the distance from 'A' (65) to the regional indicator A (127462, U+1F1E6).
            // For "us", 'U' 85 becomes 127482 and 'S' 83 becomes 127480, which together display as
            // one flag.
            const char32_t indicator = char32_t(c.unicode()) + 127397;
            // These symbols lie above U+FFFF and take two UTF-16 units each, so they can't be
            // appended as a single QChar.
            flag += QString::fromUcs4(&indicator, 1);
        }
    }
    // Happens for an empty code or one such as "12", where every character was skipped.
    if (flag.isEmpty())
        return QStringLiteral("\U0001F3F3\uFE0F");
    return flag;
}

bool Country::isWellFormedCode(const QString &code)
{
    // Rejects the empty string too, so the loop below always sees two characters.
    if (code.size() != 2)
        return false;
    for (const QChar c : code) {
        // Explicit ranges, because QChar::isLetter() would also accept letters such as "é".
        const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        if (!letter)
            return false;
    }
    return true;
}

} // namespace Velmora::Model
