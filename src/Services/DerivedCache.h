#pragma once

#include "Services/CachedValue.h"
#include "Services/DerivedCachePayload.h"
#include "Services/RatingSample.h"

#include <QDateTime>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Velmora::Support {
class Clock;
}

namespace Velmora::Services {

class DerivedCacheWriter;

// The derived-data disk cache ("derived-cache.json"): dated results of the research loads, kept between
// runs. Main thread only. Values are raw JSON per section and key; each subsystem decodes its own types
// (see freshDecoded). Callers write a section and then call scheduleSave(); the file is written 2 s after
// the last call, from a snapshot taken here, by a low-priority worker. Under a steady stream of changes the
// write is not put off for ever: a change 30 s or more after the first unsaved one is written at once.
// A batch of work that changes many entries holds the saves (holdSaves()) and the file is written once,
// after the batch.
class DerivedCache final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DerivedCache)

public:
    using Payload = DerivedCachePayload;
    using Entry = CachedValue<QJsonValue>;

    // Sections of dated entries; `ratingSamples` is kept apart (see ratingSample()).
    enum class Section {
        ranked,
        suggestions,
        competitors,
        trending,
        nicheTrending,
        profiles,
        conceptDemand, // stored as "concept" (a C++ keyword)
        monetize,
        iap,
        iapMiss,
        reviewVelocity,
        appRequests,
        space,
        subtitles,
        categoryTerms,
        market,
        categorySummary,
        appRatings,
        listingVerdicts,
    };

    enum class LoadOutcome {
        missing,  // no file yet: empty
        loaded,   // read (entries that did not decode or had aged out were left out)
        replaced, // unreadable or of another version: empty, the old file kept beside as ".bak"
    };

    static constexpr int formatVersion = 16;
    static constexpr double spaceMaxAge = 604800;
    static constexpr double categorySummaryMaxAge = 604800;
    static constexpr double marketMaxAge = 43200;
    static constexpr double ratingSampleInterval = 21600;

    // Loads the file at `filePath` (a missing or unusable file gives an empty cache).
    explicit DerivedCache(QString filePath, std::shared_ptr<Support::Clock> clock, QObject *parent = nullptr);
    // Writes a save that is still waiting for its delay, then waits for the writer.
    ~DerivedCache() override;

    // "derived-cache.json" in the application data folder.
    static QString defaultFilePath();
    static QString sectionName(Section section);
    // How long the section's readers take an entry as fresh, in seconds; entries older than twice this
    // are dropped on load.
    static double readAge(Section section);

    QString filePath() const { return m_filePath; }
    LoadOutcome loadOutcome() const { return m_loadOutcome; }
    QDateTime now() const;
    const Payload &payload() const { return m_payload; }

    std::optional<Entry> entry(Section section, const QString &key) const;
    // The value while younger than `maxAgeSeconds`, else none.
    std::optional<QJsonValue> freshValue(Section section, const QString &key, double maxAgeSeconds) const;
    // Stores the value dated now (or as given).
    void setEntry(Section section, const QString &key, const QJsonValue &value);
    // Stores, dated now, the value that `text` (one JSON value) holds: the text goes to the file as it
    // is, and is read only when the entry is asked for, so a large value is never encoded twice.
    void setEntryText(Section section, const QString &key, QByteArray text);
    void setEntry(Section section, const QString &key, const Entry &entry);
    // True when there was an entry.
    bool removeEntry(Section section, const QString &key);
    QStringList keys(Section section) const;

    // The fresh value decoded by `decode(const QJsonValue &) -> T`. A value that `decode` refuses (it
    // throws) is removed, so a stale format costs that entry only.
    template<class T, class Decode>
    std::optional<T> freshDecoded(Section section, const QString &key, double maxAgeSeconds, Decode &&decode)
    {
        const auto value = freshValue(section, key, maxAgeSeconds);
        if (!value)
            return std::nullopt;
        try {
            return std::optional<T>(decode(*value));
        } catch (const std::exception &) {
            dropUndecodable(section, key);
            return std::nullopt;
        }
    }

    // Removes the `nicheTrending` entry under the key and schedules a save; nothing when there is none.
    void removeNicheTrending(const QString &key);
    // The space analysis under the key while younger than 604800 s, decoded as `Space` (the research
    // library's SpaceIntelligence, whose fromJsonValue throws on a value it cannot read; such an entry
    // is dropped).
    template<class Space>
    std::optional<Space> space(const QString &key)
    {
        return freshDecoded<Space>(Section::space, key, spaceMaxAge,
                                   [](const QJsonValue &value) { return Space::fromJsonValue(value); });
    }
    // The category summary under the key while younger than 604800 s.
    std::optional<QJsonValue> categorySummary(const QString &key) const;
    // The market summary under the key while stored less than 43200 s ago.
    std::optional<QJsonValue> market(const QString &key) const;

    std::optional<RatingSample> ratingSample(const QString &key) const;
    // A count below 1 changes nothing. Without a sample, stores (count, now) as first and last reading;
    // replaces the last reading when it is at least 21600 s old; a younger sample stays. Saves on change.
    void recordRatingSample(const QString &key, qint64 count);

    // Debounced save of the whole file; returns at once.
    void scheduleSave();
    // Hands a waiting save to the writer now (application shutdown); nothing when none is waiting.
    // Held saves are written too.
    void flush();

    // While a hold lives, scheduleSave() only notes the change; when the last hold ends, the changes
    // noted meanwhile are saved as one (after the delay, or at once past the ceiling).
    class SaveHold final
    {
    public:
        SaveHold() = default;
        explicit SaveHold(DerivedCache &cache);
        ~SaveHold();
        SaveHold(SaveHold &&other) noexcept : m_cache(std::exchange(other.m_cache, nullptr)) {}
        SaveHold &operator=(SaveHold &&) = delete;
        SaveHold(const SaveHold &) = delete;
        SaveHold &operator=(const SaveHold &) = delete;

    private:
        QPointer<DerivedCache> m_cache;
    };
    [[nodiscard]] SaveHold holdSaves() { return SaveHold(*this); }
    // Blocks until the writer has nothing left to write.
    void waitForWrites();

    bool isSavePending() const { return m_saveTimer.isActive() || m_heldSave; }
    quint64 generation() const { return m_generation; }
    quint64 lastWrittenGeneration() const;
    int writesPerformed() const;

    // For tests: the debounce delay (2 s), the longest a write waits behind later changes (30 s, read on
    // the cache's clock), and a hook run on the worker before each write.
    void setSaveDelay(std::chrono::milliseconds delay);
    std::chrono::milliseconds saveDelay() const;
    void setSaveCeiling(std::chrono::milliseconds ceiling) { m_saveCeiling = ceiling; }
    void setBeforeWriteHook(std::function<void(quint64 generation)> hook);

signals:
    // A snapshot of that generation was written (ok) or failed to be written.
    void saved(quint64 generation, bool ok);

private:
    void load();
    void prune();
    // Starts or restarts the wait for the write of the changes made so far (or writes them now).
    void planWrite();
    void submitSnapshot();
    void dropUndecodable(Section section, const QString &key);

    const QString m_filePath;
    const std::shared_ptr<Support::Clock> m_clock;
    Payload m_payload;
    LoadOutcome m_loadOutcome = LoadOutcome::missing;
    quint64 m_generation = 0;
    QTimer m_saveTimer;
    std::chrono::milliseconds m_saveCeiling{30000};
    // When the oldest change not yet handed to the writer was made; none while nothing waits.
    std::optional<QDateTime> m_unsavedSince;
    int m_holds = 0;
    bool m_heldSave = false; // a save was asked for while held
    std::unique_ptr<DerivedCacheWriter> m_writer;
};

} // namespace Velmora::Services
