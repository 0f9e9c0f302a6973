/*
 * Wraps a QSettings store behind a mutex and turns its loosely typed values into optional typed
 * results. The scalar getters fetch a copy through value(), which takes the lock, and convert it
 * after the lock is released. Writes change the QSettings in memory first and then ask
 * scheduleFlush() for a queued sync(), so m_mutex must be free by then. The shared instance has a
 * mutex of its own and is made by the first standard() call that finds none.
 */
#include "Model/UserDefaults.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <cmath>

namespace Velmora::Model {

namespace {

// Guards only the pointer below; the values inside an instance are guarded by that instance's own
// m_mutex.
QMutex standardMutex;
std::shared_ptr<UserDefaults> standardDefaults;

// Bool does not count as a number here, so the getters handle it in a branch of their own.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Values read back from an INI file are texts; accept the forms QSettings writes.
std::optional<double> parseNumber(const QString &text)
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok); // QString::toDouble ignores the user's locale
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

} // namespace

UserDefaults::UserDefaults(std::unique_ptr<QSettings> settings)
    : m_settings(std::move(settings))
{
    // QSettings would otherwise flush itself from its thread's event loop, outside our lock, while other
    // threads write; without a thread it receives no events and only flushes when told to.
    m_settings->moveToThread(nullptr);
}

UserDefaults::~UserDefaults()
{
    // A queued flush holds only a weak pointer and does nothing once the object is gone, so
    // changes still pending are written here.
    QMutexLocker lock(&m_mutex);
    m_settings->sync();
}

std::shared_ptr<UserDefaults> UserDefaults::fromFile(const QString &path)
{
    return std::make_shared<UserDefaults>(std::make_unique<QSettings>(path, QSettings::IniFormat));
}

std::shared_ptr<UserDefaults> UserDefaults::standard()
{
    QMutexLocker lock(&standardMutex);
    // Creation happens under the lock so that two first callers share one instance. The
    // application's names are read only at this point; changing them later has no effect on an
    // instance that already exists.
    if (!standardDefaults) {
        // The application's names select the file, so test programs never touch the user's settings.
        QString organisation = QCoreApplication::organizationName();
        QString application = QCoreApplication::applicationName();
        if (organisation.isEmpty())
            organisation = QStringLiteral("Velmora");
        if (application.isEmpty())
            application = QStringLiteral("Velmora");
        standardDefaults = std::make_shared<UserDefaults>(
            std::make_unique<QSettings>(QSettings::UserScope, organisation, application));
    }
    return standardDefaults;
}

std::shared_ptr<UserDefaults> UserDefaults::setStandard(std::shared_ptr<UserDefaults> defaults)
{
    QMutexLocker lock(&standardMutex);
    // Null when standard() has not created an instance yet. Code that already holds the old
    // pointer keeps using the old store; only later standard() calls see the new one.
    auto previous = std::move(standardDefaults);
    standardDefaults = std::move(defaults);
    return previous;
}

bool UserDefaults::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->contains(key);
}

QVariant UserDefaults::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->value(key);
}

std::optional<bool> UserDefaults::boolValue(const QString &key) const
{
    const QVariant stored = value(key);
    if (!stored.isValid())
        return std::nullopt;
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    if (isNumber(stored))
        return stored.toDouble() != 0;
    // Texts are matched without regard to case or outer white space: " Yes " gives true, "0.0"
    // gives false through parseNumber, and "maybe" gives none.
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString().trimmed().toLower();
        if (text == u"true" || text == u"yes")
            return true;
        if (text == u"false" || text == u"no")
            return false;
        if (const auto number = parseNumber(text))
            return *number != 0;
    }
    return std::nullopt;
}

std::optional<qint64> UserDefaults::intValue(const QString &key) const
{
    const QVariant stored = value(key);
    if (!stored.isValid())
        return std::nullopt;
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool() ? 1 : 0;
    std::optional<double> number;
    if (isNumber(stored)) {
        bool ok = false;
        const qint64 integral = stored.toLongLong(&ok);
        // Integers return directly, because a detour through double would lose digits above 2^53.
        // Reals must not take this path: QVariant rounds 2.7 to 3, while the truncation below
        // gives 2.
        if (ok && stored.typeId() != QMetaType::Double && stored.typeId() != QMetaType::Float)
            return integral;
        number = stored.toDouble();
    } else if (stored.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 integral = stored.toString().trimmed().toLongLong(&ok);
        if (ok)
            return integral;
        // Reached by texts that are not plain integers: "3.9" ends up as 3, "-3.9" as -3 and "1e3"
        // as 1000.
        number = parseNumber(stored.toString());
    }
    // Reals are truncated toward zero; ones outside the integer range are unreadable.
    if (!number || !std::isfinite(*number) || std::fabs(*number) >= 9.2e18)
        return std::nullopt;
    // The bound checked above lies just under 2^63 (about 9.22e18), so the cast cannot overflow.
    return static_cast<qint64>(std::trunc(*number));
}

std::optional<double> UserDefaults::doubleValue(const QString &key) const
{
    const QVariant stored = value(key);
    if (!stored.isValid())
        return std::nullopt;
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool() ? 1.0 : 0.0;
    if (isNumber(stored))
        return stored.toDouble();
    if (stored.typeId() == QMetaType::QString)
        return parseNumber(stored.toString());
    return std::nullopt;
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const
{
    const QVariant stored = value(key);
    // An absent key gives an invalid variant, which matches none of the types tested here and so
    // falls through to none, as lists do.
    if (stored.typeId() == QMetaType::QString)
        return stored.toString();
    if (stored.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(stored.toByteArray());
    if (isNumber(stored) || stored.typeId() == QMetaType::Bool)
        return stored.toString();
    return std::nullopt;
}

std::optional<QStringList> UserDefaults::stringList(const QString &key) const
{
    // One lock spans both look-ups so that no write can fall between them. The mutex is not
    // recursive, so value() must not be called while it is held.
    QMutexLocker lock(&m_mutex);
    if (!m_settings->contains(key))
        return std::nullopt;
    const QVariant stored = m_settings->value(key);
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList();
    if (stored.typeId() == QMetaType::QVariantList) {
        QStringList texts;
        for (const QVariant &item : stored.toList()) {
            // One element that is not a text makes the whole list unreadable; no partial list is
            // returned.
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
            texts.append(item.toString());
        }
        return texts;
    }
    // An INI file gives a one-element list back as a plain text and an empty list as nothing.
    if (stored.typeId() == QMetaType::QString)
        return QStringList{stored.toString()};
    if (!stored.isValid())
        return QStringList{};
    return std::nullopt;
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    {
        // The inner scope releases the lock before scheduleFlush(), which may call sync()
        // directly; sync() locks the same mutex and would deadlock.
        QMutexLocker lock(&m_mutex);
        if (value.isValid())
            m_settings->setValue(key, value);
        else
            m_settings->remove(key);
    }
    scheduleFlush();
}

void UserDefaults::remove(const QString &key)
{
    {
        QMutexLocker lock(&m_mutex);
        m_settings->remove(key);
    }
    scheduleFlush();
}

void UserDefaults::sync()
{
    // Cleared before the file is written, so that a change arriving during the write schedules
    // another flush. Clearing it afterwards could leave such a change without one.
    m_flushScheduled = false;
    QMutexLocker lock(&m_mutex);
    m_settings->sync();
}

// Coalesces a burst of writes into one file write on the next turn of the event loop.
void UserDefaults::scheduleFlush()
{
    // exchange() returns the earlier flag, so only the first write of a burst goes on; the others
    // rely on the flush already queued.
    if (m_flushScheduled.exchange(true))
        return;
    QCoreApplication *application = QCoreApplication::instance();
    const std::weak_ptr<UserDefaults> weak = weak_from_this();
    // The weak pointer is empty when no shared_ptr owns this object; a queued call could not tell
    // whether it still exists, so the write happens now.
    if (!application || weak.expired()) {
        sync();
        return;
    }
    QMetaObject::invokeMethod(
        application,
        [weak] {
            if (const auto self = weak.lock())
                self->sync();
        },
        Qt::QueuedConnection);
}

QString UserDefaults::fileName() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->fileName();
}

} // namespace Velmora::Model
