/*
 * Keeps computed values in memory by section and key, each with the date it was stored, and
 * mirrors them to one JSON file. Construction loads that file and drops entries far past their
 * age; reads are then served from memory. A value sits either in `sections` as parsed JSON or in
 * `texts` as raw JSON text, and lookups cover both. scheduleSave() gathers bursts of changes
 * through a timer and holds, then a numbered snapshot goes to DerivedCacheWriter, whose completion
 * comes back as the saved() signal.
 */
#include "Services/DerivedCache.h"

#include "Services/DerivedCacheCodec.h"
#include "Services/DerivedCacheWriter.h"
#include "Support/Clock.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

namespace Velmora::Services {

namespace {

using Section = DerivedCache::Section;

constexpr double day = 86400;
constexpr double halfDay = 43200;
constexpr double week = 604800;

// Removes the key from the section of `sections`, and the section once it is empty; true when it was there.
template<class Sections>
bool removeFrom(Sections &sections, const QString &section, const QString &key)
{
    auto found = sections.find(section);
    if (found == sections.end() || !found->remove(key))
        return false;
    if (found->isEmpty())
        sections.erase(found);
    return true;
}

} // namespace

DerivedCache::DerivedCache(QString filePath, std::shared_ptr<Support::Clock> clock, QObject *parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
    , m_clock(clock ? std::move(clock) : Support::Clock::system())
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(std::chrono::milliseconds(2000));
    connect(&m_saveTimer, &QTimer::timeout, this, &DerivedCache::submitSnapshot);
    m_writer = std::make_unique<DerivedCacheWriter>(m_filePath, [this](quint64 generation, bool ok) {
        // The queued call emits saved() from the event loop of this object's thread, whichever
        // thread the writer reports on, so receivers never run inside the writer's callback.
        QMetaObject::invokeMethod(this, [this, generation, ok] { emit saved(generation, ok); }, Qt::QueuedConnection);
    });
    load();
}

DerivedCache::~DerivedCache()
{
    // Must come before the writer goes, so that a save still waiting on the timer or held by a
    // batch is handed over.
    flush();
    m_writer.reset(); // finishes what is waiting before the object goes away
}

QString DerivedCache::defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("derived-cache.json"));
}

// These names are the keys under which entries are stored and found again. Changing one makes
// entries saved under the old name unreachable, and prune() would no longer visit them. The name
// need not match the enumerator: `conceptDemand` is stored as "concept".
QString DerivedCache::sectionName(Section section)
{
    switch (section) {
    case Section::ranked: return QStringLiteral("ranked");
    case Section::suggestions: return QStringLiteral("suggestions");
    case Section::competitors: return QStringLiteral("competitors");
    case Section::trending: return QStringLiteral("trending");
    case Section::nicheTrending: return QStringLiteral("nicheTrending");
    case Section::profiles: return QStringLiteral("profiles");
    case Section::conceptDemand: return QStringLiteral("concept");
    case Section::monetize: return QStringLiteral("monetize");
    case Section::iap: return QStringLiteral("iap");
    case Section::iapMiss: return QStringLiteral("iapMiss");
    case Section::reviewVelocity: return QStringLiteral("reviewVelocity");
    case Section::appRequests: return QStringLiteral("appRequests");
    case Section::space: return QStringLiteral("space");
    case Section::subtitles: return QStringLiteral("subtitles");
    case Section::categoryTerms: return QStringLiteral("categoryTerms");
    case Section::market: return QStringLiteral("market");
    case Section::categorySummary: return QStringLiteral("categorySummary");
    case Section::appRatings: return QStringLiteral("appRatings");
    case Section::listingVerdicts: return QStringLiteral("listingVerdicts");
    }
    return {};
}

// Ages are in seconds. prune() builds its limit from them, so raising one also keeps entries of
// that section longer.
double DerivedCache::readAge(Section section)
{
    switch (section) {
    case Section::ranked:
    case Section::profiles:
    case Section::conceptDemand:
    case Section::iapMiss:
        return day;
    case Section::suggestions:
    case Section::competitors:
    case Section::trending:
    case Section::nicheTrending:
    case Section::market:
        return halfDay;
    case Section::monetize:
    case Section::iap:
    case Section::reviewVelocity:
    case Section::appRequests:
    case Section::space:
    case Section::subtitles:
    case Section::categoryTerms:
    case Section::categorySummary:
    case Section::appRatings:
        return week;
    case Section::listingVerdicts: // the report page shows a verdict for 30 days
        return 30 * day;
    }
    return week;
}

QDateTime DerivedCache::now() const
{
    return m_clock->now();
}

// Ends in one of three outcomes: no file, a file that was loaded, or one that could not be used.
// The payload stays empty in the first and last case, and neither stops the cache from working.
void DerivedCache::load()
{
    QFile file(m_filePath);
    if (!file.exists()) {
        m_loadOutcome = LoadOutcome::missing;
        return;
    }
    DerivedCacheCodec::Decoded decoded;
    if (file.open(QIODevice::ReadOnly)) {
        decoded = DerivedCacheCodec::decode(file.readAll());
        file.close();
    } else {
        decoded.status = DerivedCacheCodec::Status::unreadable;
    }

    if (decoded.status != DerivedCacheCodec::Status::ok) {
        // Keep the old file for inspection (or for the newer build that wrote it) before it is replaced.
        const QString backup = m_filePath + QStringLiteral(".bak");
        // QFile::copy does not overwrite, so an earlier backup has to go first. Just the latest
        // unusable file is kept.
        QFile::remove(backup);
        if (!QFile::copy(m_filePath, backup))
            qWarning().noquote() << "Derived cache: could not keep a backup of the unusable file";
        qWarning().noquote() << "Derived cache:"
                             << (decoded.status == DerivedCacheCodec::Status::otherVersion ? "file of another version"
                                                                                            : "unreadable file")
                             << "- starting empty";
        m_loadOutcome = LoadOutcome::replaced;
        return;
    }
    if (decoded.droppedEntries > 0)
        qWarning().noquote() << "Derived cache: dropped" << decoded.droppedEntries << "undecodable entries";
    m_payload = std::move(decoded.payload);
    m_loadOutcome = LoadOutcome::loaded;
    // Drops old entries from memory without planning a save; the file shrinks with the next write
    // that something else causes.
    prune();
}

void DerivedCache::prune()
{
    const QDateTime current = now();
    // Lists the sections by hand: one that is missing here would never be trimmed.
    constexpr Section all[] = {
        Section::ranked,      Section::suggestions,     Section::competitors,    Section::trending,
        Section::nicheTrending, Section::profiles,      Section::conceptDemand,  Section::monetize,
        Section::iap,         Section::iapMiss,         Section::reviewVelocity, Section::appRequests,
        Section::space,       Section::subtitles,       Section::categoryTerms,  Section::market,
        Section::categorySummary, Section::appRatings,  Section::listingVerdicts,
    };
    for (const Section section : all) {
        auto found = m_payload.sections.find(sectionName(section));
        if (found == m_payload.sections.end())
            continue;
        // Twice the read age, so a `ranked` entry stays for two days and a `listingVerdicts` entry
        // for 60.
        const double limit = 2 * readAge(section);
        found->removeIf([&](QHash<QString, Entry>::iterator item) {
            return !isFreshDate(item.value().date, limit, current); // future dates stay
        });
        if (found->isEmpty())
            m_payload.sections.erase(found);
    }
}

std::optional<DerivedCache::Entry> DerivedCache::entry(Section section, const QString &key) const
{
    const QString name = sectionName(section);
    // Raw texts are looked up first. The setters clear the key from the other store, so a key
    // written through them has a single value and this order cannot hide a newer one.
    if (const auto texts = m_payload.texts.constFind(name); texts != m_payload.texts.cend()) {
        if (const auto item = texts->constFind(key); item != texts->cend()) {
            // QJsonDocument parses only an array or object at the top level, so the brackets let a
            // bare number or string through as well. The size check then rejects an empty text,
            // which gives no element, and a text such as "1,2", which gives two.
            const QJsonDocument wrapped = QJsonDocument::fromJson('[' + item->value + ']');
            if (!wrapped.isArray() || wrapped.array().size() != 1)
                return std::nullopt;
            return Entry{item->date, wrapped.array().first()};
        }
    }
    const auto found = m_payload.sections.constFind(name);
    if (found == m_payload.sections.cend())
        return std::nullopt;
    const auto item = found->constFind(key);
    if (item == found->cend())
        return std::nullopt;
    return *item;
}

std::optional<QJsonValue> DerivedCache::freshValue(Section section, const QString &key, double maxAgeSeconds) const
{
    return freshCachedValue(entry(section, key), maxAgeSeconds, now());
}

// Stamps the value with the current time. Like the other setters it changes memory only; the
// caller has to call scheduleSave() for the change to reach the file.
void DerivedCache::setEntry(Section section, const QString &key, const QJsonValue &value)
{
    setEntry(section, key, Entry{now(), value});
}

void DerivedCache::setEntry(Section section, const QString &key, const Entry &entry)
{
    // Clears a raw text under the same key; entry() looks there first and would go on returning
    // the old value.
    removeFrom(m_payload.texts, sectionName(section), key);
    m_payload.sections[sectionName(section)].insert(key, entry);
}

void DerivedCache::setEntryText(Section section, const QString &key, QByteArray text)
{
    removeFrom(m_payload.sections, sectionName(section), key);
    // The text is stored unparsed, so a malformed one is noticed only when entry() reads it and
    // returns none.
    m_payload.texts[sectionName(section)].insert(key, CachedValue<QByteArray>{now(), std::move(text)});
}

bool DerivedCache::removeEntry(Section section, const QString &key)
{
    // Kept in a variable so that both stores are cleared; joining the two calls directly with ||
    // would skip the second once the first found something.
    const bool text = removeFrom(m_payload.texts, sectionName(section), key);
    return removeFrom(m_payload.sections, sectionName(section), key) || text;
}

QStringList DerivedCache::keys(Section section) const
{
    return m_payload.sections.value(sectionName(section)).keys() + m_payload.texts.value(sectionName(section)).keys();
}

// Plans no save of its own, so the entry leaves the file with the next write.
void DerivedCache::dropUndecodable(Section section, const QString &key)
{
    qWarning().noquote() << "Derived cache: dropped an undecodable" << sectionName(section) << "entry";
    removeEntry(section, key);
}

void DerivedCache::removeNicheTrending(const QString &key)
{
    if (removeEntry(Section::nicheTrending, key))
        scheduleSave();
}

std::optional<QJsonValue> DerivedCache::categorySummary(const QString &key) const
{
    return freshValue(Section::categorySummary, key, categorySummaryMaxAge);
}

std::optional<QJsonValue> DerivedCache::market(const QString &key) const
{
    return freshValue(Section::market, key, marketMaxAge);
}

std::optional<RatingSample> DerivedCache::ratingSample(const QString &key) const
{
    const auto found = m_payload.ratingSamples.constFind(key);
    if (found == m_payload.ratingSamples.cend())
        return std::nullopt;
    return *found;
}

void DerivedCache::recordRatingSample(const QString &key, qint64 count)
{
    // A count of 0 or less is no usable sample and leaves the stored one untouched.
    if (count < 1)
        return;
    const QDateTime current = now();
    auto found = m_payload.ratingSamples.find(key);
    if (found == m_payload.ratingSamples.end()) {
        // The first sample fills both the starting and the latest pair. Later calls move only the
        // latest, so the growth since the start can be read from the two.
        m_payload.ratingSamples.insert(key, RatingSample{count, current, count, current});
        scheduleSave();
        return;
    }
    // Samples that come too soon after the latest are ignored and cause no write.
    if (isFreshDate(found->lastAt, ratingSampleInterval, current))
        return;
    found->lastCount = count;
    found->lastAt = current;
    scheduleSave();
}

// Each call raises the generation, but several calls can share a write: three within the delay
// give one snapshot, carrying the number of the third. saved() with that number therefore covers
// the earlier ones too.
void DerivedCache::scheduleSave()
{
    ++m_generation;
    planWrite();
}

// Chooses between writing now, leaving the save to the open batch, and restarting the timer. Since
// each call restarts the delay, steady changes could put the write off for good; the time since
// the first unsaved change bounds that.
void DerivedCache::planWrite()
{
    const QDateTime current = m_clock->now();
    // A clock set back starts the wait afresh rather than leaving it unbounded.
    if (!m_unsavedSince || *m_unsavedSince > current)
        m_unsavedSince = current;
    // The ceiling holds inside a batch too: a run of batches that never lets go of the saves must
    // not leave the file unwritten, and a crash then loses at most the ceiling's worth.
    if (m_unsavedSince->msecsTo(current) >= m_saveCeiling.count()) {
        // Stopped first, or the timer would later submit the same data a second time.
        m_saveTimer.stop();
        submitSnapshot();
        return;
    }
    if (m_holds > 0) {
        m_heldSave = true;
        return;
    }
    m_saveTimer.start(); // restarts: the write follows the last call by the full delay
}

// Does nothing when no save is waiting. It overrides an open batch, but only hands the snapshot to
// the writer; call waitForWrites() afterwards to be sure the file is written.
void DerivedCache::flush()
{
    if (!m_saveTimer.isActive() && !m_heldSave)
        return;
    m_saveTimer.stop();
    submitSnapshot();
}

DerivedCache::SaveHold::SaveHold(DerivedCache &cache)
    : m_cache(&cache)
{
    // Holds nest, and only the outermost takes over a running timer; while any hold is open,
    // planWrite() does not start it again.
    if (++cache.m_holds == 1 && cache.m_saveTimer.isActive()) {
        // A save already waiting joins the held ones.
        cache.m_saveTimer.stop();
        cache.m_heldSave = true;
    }
}

DerivedCache::SaveHold::~SaveHold()
{
    // Only the last hold to go releases the save, and only if one was asked for meanwhile, so a
    // batch without changes writes nothing.
    if (!m_cache || --m_cache->m_holds > 0 || !m_cache->m_heldSave)
        return;
    m_cache->m_heldSave = false;
    // Calls planWrite() rather than scheduleSave(), as the changes in the batch have already
    // raised the generation.
    m_cache->planWrite();
}

void DerivedCache::submitSnapshot()
{
    // The snapshot holds everything changed so far, so both marks are cleared: the next change
    // starts a new wait, and a batch still open plans no write at its end unless something changes
    // after this.
    m_unsavedSince.reset();
    m_heldSave = false;
    // The copy shares its data with the live payload until the main thread changes it again.
    m_writer->submit(m_generation, m_payload);
}

void DerivedCache::waitForWrites()
{
    m_writer->waitUntilIdle();
}

quint64 DerivedCache::lastWrittenGeneration() const
{
    return m_writer->lastWrittenGeneration();
}

int DerivedCache::writesPerformed() const
{
    return m_writer->writesPerformed();
}

void DerivedCache::setSaveDelay(std::chrono::milliseconds delay)
{
    // If a save is waiting, Qt restarts the running timer with the new delay.
    m_saveTimer.setInterval(delay);
}

std::chrono::milliseconds DerivedCache::saveDelay() const
{
    return m_saveTimer.intervalAsDuration();
}

void DerivedCache::setBeforeWriteHook(std::function<void(quint64)> hook)
{
    m_writer->setBeforeWriteHook(std::move(hook));
}

} // namespace Velmora::Services
