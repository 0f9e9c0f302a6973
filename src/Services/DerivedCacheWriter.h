#pragma once

#include "Services/DerivedCacheCodec.h"
#include "Services/DerivedCachePayload.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace Velmora::Services {

// Writes snapshots of the derived-data cache to disk on one low-priority worker thread. Each snapshot
// carries its write generation; a snapshot older than one already written or already waiting is dropped,
// so an older state never replaces a newer one on disk. Writes are atomic (temporary file, then rename).
class DerivedCacheWriter final
{
public:
    // Called on the worker thread after each write attempt (generation, success).
    using Finished = std::function<void(quint64 generation, bool ok)>;

    DerivedCacheWriter(QString filePath, Finished finished);
    ~DerivedCacheWriter(); // writes what is still waiting, then stops the worker
    DerivedCacheWriter(const DerivedCacheWriter &) = delete;
    DerivedCacheWriter &operator=(const DerivedCacheWriter &) = delete;

    // Hands a snapshot taken on the main thread to the worker; returns at once.
    void submit(quint64 generation, DerivedCachePayload snapshot);
    // Blocks until nothing is waiting or being written.
    void waitUntilIdle();

    quint64 lastWrittenGeneration() const;
    int writesPerformed() const;

    // Test hook: runs on the worker before a snapshot is encoded, to make a write slow on purpose.
    void setBeforeWriteHook(std::function<void(quint64 generation)> hook);

private:
    void run();
    bool write(const DerivedCachePayload &snapshot);

    const QString m_filePath;
    const Finished m_finished;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::pair<quint64, DerivedCachePayload>> m_pending;
    bool m_busy = false;
    bool m_stopping = false;
    quint64 m_lastWritten = 0;
    int m_writes = 0;
    std::function<void(quint64)> m_beforeWrite;
    // The worker's own: what the last write encoded, so an unchanged entry is not encoded again.
    DerivedCacheCodec::EncodedEntries m_encoded;

    std::unique_ptr<QThread> m_thread;
};

} // namespace Velmora::Services
