#pragma once

#include "Model/DemandSource.h"
#include "Model/ModelObject.h"
#include "Model/RankSnapshot.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Velmora::Model {

class TrackedApp;

// One tracked phrase of one app in one storefront, with its latest figures.
// Owns its history: deleting the keyword deletes its snapshots.
// Figures below 0 mean "not measured"; a position below 1 means "not ranked".
//
// A keyword read from the workspace reads its history the first time it is asked for (snapshots(),
// history()); until then its weekly change comes from the figure stored with it, which every save
// keeps in step with the history.
class Keyword final : public ModelObject
{
    Q_OBJECT

public:
    // Stored fields, as one value so they can be read, written and compared whole.
    struct Data
    {
        QString text;
        QString notes;
        QStringList tags;
        QString countryCode;
        QDateTime dateAdded;
        int currentPosition = 0;
        int currentPopularity = -1;
        int currentDemand = -1;
        int currentDifficulty = -1;
        int currentConfidence = -1;
        QString currentDemandSource = QStringLiteral("competitionProxy");
        int currentAdsImpressions = 0;
        int rankedAppsTotal = 0;
        QStringList rankedAppIcons;
        std::optional<QDateTime> lastUpdated;

        bool operator==(const Data &) const = default;
    };

    explicit Keyword(QObject *parent = nullptr);
    // A new keyword dated now (or at dateAdded when given), with no figures yet.
    Keyword(const QString &text, const QString &countryCode, const QDateTime &dateAdded = {},
            QObject *parent = nullptr);
    explicit Keyword(const Data &data, QObject *parent = nullptr);
    ~Keyword() override;

    const Data &data() const { return m_data; }
    // Replaces every stored field; emits the signal of each field that differs.
    void setData(const Data &data);

    QString text() const { return m_data.text; }
    QString notes() const { return m_data.notes; }
    QStringList tags() const { return m_data.tags; }
    QString countryCode() const { return m_data.countryCode; }
    QDateTime dateAdded() const { return m_data.dateAdded; }
    int currentPosition() const { return m_data.currentPosition; }
    int currentPopularity() const { return m_data.currentPopularity; }
    int currentDemand() const { return m_data.currentDemand; }
    int currentDifficulty() const { return m_data.currentDifficulty; }
    int currentConfidence() const { return m_data.currentConfidence; }
    QString currentDemandSource() const { return m_data.currentDemandSource; }
    int currentAdsImpressions() const { return m_data.currentAdsImpressions; }
    int rankedAppsTotal() const { return m_data.rankedAppsTotal; }
    QStringList rankedAppIcons() const { return m_data.rankedAppIcons; }
    std::optional<QDateTime> lastUpdated() const { return m_data.lastUpdated; }

    void setText(const QString &value);
    void setNotes(const QString &value);
    void setTags(const QStringList &value);
    void setCountryCode(const QString &value);
    void setDateAdded(const QDateTime &value);
    void setCurrentPosition(int value);
    void setCurrentPopularity(int value);
    void setCurrentDemand(int value);
    void setCurrentDifficulty(int value);
    void setCurrentConfidence(int value);
    void setCurrentDemandSource(const QString &value);
    void setCurrentAdsImpressions(int value);
    void setRankedAppsTotal(int value);
    void setRankedAppIcons(const QStringList &value);
    void setLastUpdated(const std::optional<QDateTime> &value);

    // The owning app, or none.
    TrackedApp *app() const { return m_app; }
    // Moves the keyword to another app (or none); the app's keywords stay in
    // insertion order. A deleted app is not linked to.
    void setApp(TrackedApp *app);

    // The snapshots in insertion order, read from the workspace on first use. The list is the
    // keyword's own, shared until either side changes: taking it copies nothing.
    QList<RankSnapshot> snapshots() const;
    // Adds a measurement to the history (after the stored points, which are read first). In a
    // context the point gets its persistent id at once and is written at the next save; outside one
    // it gets its id when the keyword is inserted. Returns the id (0 outside a context), or 0 and
    // does nothing for a deleted keyword.
    PersistentId addSnapshot(const RankSnapshot::Data &data);
    // Replaces the fields of the point with this id; false when the history has none.
    bool setSnapshotData(PersistentId id, const RankSnapshot::Data &data);
    // Takes the point with this id out of the history (its row goes at the next save); false when
    // the history has none.
    bool removeSnapshot(PersistentId id);

    // round(sqrt(demand * (100 - min(difficulty, 100)))), or -1 when either
    // figure is missing.
    int opportunity() const;
    // The snapshots sorted by date, oldest first; equal dates keep insertion order.
    QList<RankSnapshot> history() const;
    // Positions gained over about a week (positive = moved up), from the ranked
    // history points; none with fewer than two of them or no time between.
    std::optional<int> weeklyChange() const;

    // A dated position of the history, as the weekly change reads it.
    struct RankPoint
    {
        QDateTime date;
        int position = 0;
    };
    // The weekly change of a history given in insertion order.
    static std::optional<int> weeklyChangeOf(QList<RankPoint> points);
    // "Low", "Medium" or "High" for confidence 0, 1, 2; none otherwise.
    std::optional<QString> confidenceLabel() const;
    // The stored source; an unknown stored value counts as competitionProxy.
    DemandSource demandSource() const;
    QString demandSourceCaption() const;
    bool isMeasured() const { return m_data.lastUpdated.has_value(); }

    // The text's place in an alphabetical order, kept with the keyword so that a sort reads it
    // without a look-up. `generation` names the numbering it belongs to (0: none); a new text
    // forgets it.
    struct CollationPlace
    {
        quint64 generation = 0;
        int place = 0;
    };
    CollationPlace collationPlace() const { return m_collationPlace; }
    void setCollationPlace(CollationPlace place) const { m_collationPlace = place; }

    // The text case-folded code point by code point, for a search without regard to case: `needle`
    // folded the same way is in it exactly when text().contains(needle, Qt::CaseInsensitive).
    // Worked out on first use and kept until the text changes; a text that folds to itself is shared.
    const QString &foldedText() const;
    static QString folded(const QString &text);

signals:
    void textChanged();
    void notesChanged();
    void tagsChanged();
    void countryCodeChanged();
    void dateAddedChanged();
    void currentPositionChanged();
    void currentPopularityChanged();
    void currentDemandChanged();
    void currentDifficultyChanged();
    void currentConfidenceChanged();
    void currentDemandSourceChanged();
    void currentAdsImpressionsChanged();
    void rankedAppsTotalChanged();
    void rankedAppIconsChanged();
    void lastUpdatedChanged();
    void appChanged();
    void snapshotsChanged();

private:
    friend class TrackedApp;
    friend class ModelContext;

    // The place of the point with this id in m_snapshots, or -1.
    qsizetype snapshotIndex(PersistentId id) const;
    // Reads the stored history into the context unless that happened already.
    void ensureHistory() const;
    // A point of the history came, went, or moved in date or position.
    void historyDidChange();

    Data m_data;
    TrackedApp *m_app = nullptr;
    QList<RankSnapshot> m_snapshots; // in id order; points not in a context yet (id 0) last
    // False while the stored history has not been read (keywords loaded from the workspace).
    mutable bool m_historyLoaded = true;
    mutable bool m_foldedKnown = false;
    // The weekly change stored with the keyword, read while its history is not.
    std::optional<int> m_storedWeeklyChange;
    // The weekly change worked out from the history read, until the history changes.
    mutable std::optional<std::optional<int>> m_weeklyChange;
    mutable CollationPlace m_collationPlace;
    mutable QString m_foldedText;
};

} // namespace Velmora::Model
