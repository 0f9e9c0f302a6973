/*
 * Writes cache snapshots to disk on one low-priority thread, so that the submitting thread does
 * not wait for the file. submit() puts a snapshot into a single slot, where a newer one replaces
 * it; run() takes it out and writes it with the mutex released. The mutex guards the slot, the
 * flags and the counters, and one condition variable serves both the worker and waitUntilIdle().
 */
#include "Services/DerivedCacheWriter.h"

#include "Services/DerivedCacheCodec.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

namespace Velmora::Services {

DerivedCacheWriter::DerivedCacheWriter(QString filePath, Finished finished)
    : m_filePath(std::move(filePath))
    , m_finished(std::move(finished))
{
    // Started in the body, when all members exist, because run() uses them at once.
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName(QStringLiteral("DerivedCacheWriter"));
    m_thread->start(QThread::LowPriority);
}

// A snapshot still in the slot is written first, as run() returns only once the slot is empty. The
// join keeps the members alive until then.
DerivedCacheWriter::~DerivedCacheWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread->wait();
}

void DerivedCacheWriter::submit(quint64 generation, DerivedCachePayload snapshot)
{
    {
        std::lock_guard lock(m_mutex);
        // Generations only move forward: with 5 written and 7 waiting, 6 and 7 are ignored and 8
        // replaces 7. A failed generation may be submitted again.
        if (generation <= m_lastWritten || (m_pending && m_pending->first >= generation))
            return;
        m_pending.emplace(generation, std::move(snapshot));
    }
    m_changed.notify_all();
}

// Must not be called from the hook or the finished callback: both run while m_busy is set, and
// only their own thread clears it.
void DerivedCacheWriter::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_pending && !m_busy; });
}

quint64 DerivedCacheWriter::lastWrittenGeneration() const
{
    std::lock_guard lock(m_mutex);
    return m_lastWritten;
}

int DerivedCacheWriter::writesPerformed() const
{
    std::lock_guard lock(m_mutex);
    return m_writes;
}

void DerivedCacheWriter::setBeforeWriteHook(std::function<void(quint64)> hook)
{
    std::lock_guard lock(m_mutex);
    m_beforeWrite = std::move(hook);
}

void DerivedCacheWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_pending.has_value() || m_stopping; });
        if (!m_pending)
            return; // stopping with nothing left to write
        auto [generation, snapshot] = std::move(*m_pending);
        // Emptied and marked busy under one lock, so waitUntilIdle() never sees a false idle
        // moment in between.
        m_pending.reset();
        m_busy = true;
        const auto hook = m_beforeWrite;
        lock.unlock();

        if (hook)
            hook(generation);

        lock.lock();
        // A newer snapshot arrived while this one was being prepared: it wins, this one is dropped.
        const bool superseded = (m_pending && m_pending->first > generation) || generation <= m_lastWritten;
        // A dropped snapshot is neither counted nor reported to m_finished.
        if (!superseded) {
            lock.unlock();
            const bool ok = write(snapshot);
            lock.lock();
            if (ok)
                m_lastWritten = std::max(m_lastWritten, generation);
            ++m_writes;
            // Released so that the callback can call this object's locking methods.
            lock.unlock();
            if (m_finished)
                m_finished(generation, ok);
            lock.lock();
        }
        m_busy = false;
        m_changed.notify_all();
    }
}

bool DerivedCacheWriter::write(const DerivedCachePayload &snapshot)
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // The data goes to a temporary file that takes the target's place only in commit().
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "Derived cache could not be written:" << file.errorString();
        return false;
    }
    // A write that fails on the way leaves the save file failed: commit() then keeps the old file.
    DerivedCacheCodec::encode(snapshot, m_encoded, file);
    if (!file.commit()) {
        qWarning().noquote() << "Derived cache could not be written:" << file.errorString();
        return false;
    }
    return true;
}

} // namespace Velmora::Services
