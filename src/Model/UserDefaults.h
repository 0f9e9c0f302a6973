#pragma once

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <memory>
#include <optional>

namespace Velmora::Model {

// Key/value settings of the application ("settings.", "session.", "asa.", "analytics." …) over QSettings.
// Every getter returns none when the key is absent or its value cannot be read as the asked type, so
// "absent" stays distinguishable from a stored false/0/"". Safe to call from any thread. Writes are visible
// at once and reach the disk together shortly after, on the application's event loop (at once without one).
class UserDefaults final : public std::enable_shared_from_this<UserDefaults>
{
public:
    // Takes ownership of the backing store; tests pass a QSettings on a temporary INI file.
    explicit UserDefaults(std::unique_ptr<QSettings> settings);
    ~UserDefaults();
    // A store backed by the INI file at `path` (created on first write).
    static std::shared_ptr<UserDefaults> fromFile(const QString &path);

    // The application's user defaults: QSettings of the application's organisation and name ("Velmora"
    // when unset), unless replaced with setStandard(). Tests should install a file of their own.
    static std::shared_ptr<UserDefaults> standard();
    // Replaces the application's user defaults (tests); nullptr restores the default. Returns the previous one.
    static std::shared_ptr<UserDefaults> setStandard(std::shared_ptr<UserDefaults> defaults);

    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    bool contains(const QString &key) const;
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<qint64> intValue(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<QStringList> stringList(const QString &key) const;
    // The raw stored value; an invalid QVariant when absent.
    QVariant value(const QString &key) const;

    // Stores bool, integer, double, QString or QStringList values; an invalid QVariant removes the key.
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    // Writes pending changes to permanent storage now.
    void sync();
    // The file the values are kept in.
    QString fileName() const;

private:
    void scheduleFlush();

    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    std::atomic<bool> m_flushScheduled{false};
};

} // namespace Velmora::Model
