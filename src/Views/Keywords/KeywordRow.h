#pragma once

#include "Store/Workspace.h"
#include "Views/Keywords/KeywordLayout.h"
#include "Views/Keywords/KeywordRowActions.h"

#include "Model/Keyword.h"

#include <QBasicTimer>
#include <QDateTime>
#include <QPointer>
#include <QStaticText>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace Velmora::Research {
class MonetizationStore;
}
namespace Velmora::Services {
class RequestsOnWire;
}
namespace Velmora::Store {
class AppStore;
class KeywordClipboard;
}

namespace Velmora::Views {

class AnimatedValue;
class ConfidenceDot;
class DeltaTag;
class DownloadsCell;
class KeywordNoteEditor;
class MiniSpinner;
class PositionBadge;
class RankingIconsRow;
class RevenueCell;
class RingGauge;
class TagChip;

// One line of the keyword table: position and weekly move, the term with its confidence, first
// tags and note line, the three gauges, the two market estimates and the apps that rank. The row
// reads its keyword and the store whenever either changes and updates its parts in place, so
// hover, focus and an open note editor survive a re-measurement.
class KeywordRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeywordRow)

public:
    static constexpr int rowHeight = 52;

    KeywordRow(Store::Workspace &workspace, Store::KeywordClipboard &clipboard,
               QWidget *parent = nullptr);
    ~KeywordRow() override;

    // Shows another keyword (or none); closes a note editor open for the previous one.
    void setKeyword(Model::Keyword *keyword);
    Model::Keyword *keyword() const { return m_keyword.data(); }
    void setColumnLayout(const KeywordLayout &layout);
    const KeywordLayout &columnLayout() const { return m_layout; }
    void setCallbacks(KeywordRowCallbacks callbacks) { m_callbacks = std::move(callbacks); }
    const KeywordRowCallbacks &callbacks() const { return m_callbacks; }

    // Re-reads everything shown from the keyword and the store.
    void refresh();

    bool isHovering() const { return m_hovering; }
    bool isSelected() const;
    bool isNoteOpen() const;
    KeywordNoteEditor *noteEditor() const;
    void openNoteEditor();

    // What the row shows, for a reader and for tests.
    QString noteLineText() const;
    QString appsText() const;
    int chipCount() const { return int(m_chips.size()); }
    bool spinnerVisible() const;
    DeltaTag *deltaTag() const { return m_delta; }
    RingGauge *demandGauge() const { return m_demand; }
    RingGauge *popularityGauge() const { return m_popularity; }
    RingGauge *difficultyGauge() const { return m_difficulty; }
    PositionBadge *positionBadge() const { return m_badge; }
    QRect noteLineRect() const { return m_noteRect; }
    QRect termRect() const { return m_termRect; }
    MiniSpinner *spinner() const { return m_spinner; }

    // The mark of a keyword whose last measurement failed, before the age of its figures.
    static QString failedText();
    bool measurementFailed() const;
    // "not measured yet", or the age of the measurement in words.
    static QString ageText(const std::optional<QDateTime> &lastUpdated, const QDateTime &now);
    // What follows the age after a "·": the note, "add note" while hovered or editing, or nothing.
    static QString noteSuffix(const QString &notes, bool hovering, bool editing);
    static QString appsPlaceholder(bool isMeasured);

    // How long a single click waits for a second one before it selects; 0 selects at once, -1 (the
    // default) waits the platform's double-click interval.
    void setSingleClickDelay(int milliseconds) { m_singleClickDelay = milliseconds; }
    // A single click is waiting to see whether a second one follows.
    bool singleClickPending() const { return m_clickTimer.isActive(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The texts the row draws, shaped once for what they say and where: painting a frame (a spinner
    // beside the term, a fade) draws them again without laying them out.
    struct TextsKey
    {
        QString term;
        QString age;
        QString suffix;
        QString apps;
        bool failed = false;
        QRect termRect;
        QRect noteRect;
        QRect appsRect;
        bool operator==(const TextsKey &) const = default;
    };
    struct LaidOutText
    {
        QStaticText text;
        QPointF at;
    };
    struct LaidOutTexts
    {
        TextsKey key;
        LaidOutText term;
        std::optional<LaidOutText> mark;
        LaidOutText age;
        std::optional<LaidOutText> dot;
        std::optional<LaidOutText> suffix;
        std::optional<LaidOutText> apps;
    };
    static std::optional<LaidOutText> laidOut(const QString &text, const QFont &font, const QRectF &rect);
    TextsKey textsKey() const;
    void layOutTexts(TextsKey key);

    void refreshFailureMark();
    void refreshSpinnerTurning();
    void setHovering(bool hovering);
    // Hover from where the pointer is now, for the times no enter or leave event comes.
    void followPointer();
    void rebuildChips();
    void rebuildIcons();
    void refreshMarket();
    void startMarketTask();
    void relayout();
    QString termText() const;

    Store::AppStore &m_store;
    int m_singleClickDelay = -1;
    Research::MonetizationStore &m_monetization;
    Services::RequestsOnWire &m_onWire;
    Store::KeywordClipboard &m_clipboard;
    QPointer<Model::Keyword> m_keyword;
    QMetaObject::Connection m_keywordConnection;
    KeywordLayout m_layout;
    KeywordRowCallbacks m_callbacks;
    bool m_hovering = false;
    AnimatedValue *m_hoverFade = nullptr;
    AnimatedValue *m_selectionFade = nullptr;
    QPointer<KeywordNoteEditor> m_noteEditor;
    QString m_marketKey;

    PositionBadge *m_badge;
    DeltaTag *m_delta;
    ConfidenceDot *m_dot;
    QList<TagChip *> m_chips;
    QStringList m_chipTags;
    MiniSpinner *m_spinner;
    RingGauge *m_demand;
    RingGauge *m_popularity;
    RingGauge *m_difficulty;
    DownloadsCell *m_downloads;
    RevenueCell *m_revenue;
    RankingIconsRow *m_icons = nullptr;
    QStringList m_iconUrls;
    int m_iconTotal = -1;

    QRect m_termRect;
    QRect m_noteRect;
    QRect m_appsRect;
    QBasicTimer m_clickTimer;
    Qt::KeyboardModifiers m_pendingModifiers;
    bool m_pressOnNote = false;
    // The release that ends a double click is no new single click.
    bool m_releaseEndsDoubleClick = false;
    // The age as last drawn, to redraw only when its words change.
    QString m_paintedAge;
    std::optional<LaidOutTexts> m_texts;
};

} // namespace Velmora::Views
