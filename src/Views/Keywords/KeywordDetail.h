#pragma once

#include "Store/Workspace.h"
#include "Services/ConceptDemand.h"
#include "Views/Keywords/KeywordBottomLine.h"
#include "Views/Keywords/KeywordDetailFigures.h"
#include "Views/Keywords/KeywordDetailStyle.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace Velmora::Model {
class Keyword;
class TrackedApp;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Views {

class ConfidenceDot;
class GaugeCard;
class KeywordDetailHistory;

// The detail panel of one tracked keyword: its figures as five gauge cards, storefront,
// confidence and weekly movement, the market's bottom line, the history charts and the apps that
// rank for the term. It follows the keyword, so a re-measurement shows at once.
class KeywordDetailView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeywordDetailView)

public:
    static constexpr int panelWidth = 640;
    static constexpr int panelHeight = 640;

    // The live list of the apps that rank for the term, with the keyword's own app marked.
    using RankedAppsFactory =
        std::function<QWidget *(const QString &term, const QString &country, Model::TrackedApp *ownApp, QWidget *parent)>;

    // The bottom line reads the workspace's suggestion store (related searches) and monetization
    // store (market). The list of ranking apps is a view of its own; without a factory it is left out.
    KeywordDetailView(Store::Workspace &workspace, Model::Keyword *keyword, std::function<void()> onClose,
                      RankedAppsFactory rankedApps = {}, QWidget *parent = nullptr);

    Model::Keyword *keyword() const { return m_keyword.data(); }
    std::optional<Services::ConceptDemand> conceptDemand() const { return m_concept; }

    QLabel *termLabel() const { return m_term; }
    QLabel *storefrontLabel() const { return m_storefront; }
    // The confidence item (dot and text); hidden when the level has no label.
    QWidget *confidenceItem() const { return m_confidence; }
    QLabel *confidenceLabel() const { return m_confidenceText; }
    QLabel *movementLabel() const { return m_movement; }
    SheetButton *refreshButton() const { return m_refresh; }
    QAbstractButton *closeButton() const { return m_close; }
    QList<GaugeCard *> gaugeCards() const { return m_cards; }
    QList<KeywordDetailFigures::Card> shownCards() const { return m_shownCards; }
    KeywordBottomLine *bottomLine() const { return m_bottomLine; }
    KeywordDetailHistory *history() const { return m_history; }
    QScrollArea *scrollArea() const { return m_scroll; }

signals:
    // The close button was pressed while no close action was given.
    void dismissed();

private:
    QWidget *buildHeader();
    void refresh();
    void refreshCards();
    void startConceptLoad();
    void close();

    Store::AppStore &m_store;
    QPointer<Model::Keyword> m_keyword;
    std::function<void()> m_onClose;
    QPointer<Research::SuggestionStore> m_suggestions;
    std::optional<Services::ConceptDemand> m_concept;
    QString m_loadedIdentity;
    quint64 m_conceptGeneration = 0;

    QLabel *m_term = nullptr;
    QLabel *m_storefront = nullptr;
    QWidget *m_confidence = nullptr;
    ConfidenceDot *m_confidenceDot = nullptr;
    QLabel *m_confidenceText = nullptr;
    ThemedLabel *m_movement = nullptr;
    SheetButton *m_refresh = nullptr;
    QAbstractButton *m_close = nullptr;
    QScrollArea *m_scroll = nullptr;
    QHBoxLayout *m_gaugeRow = nullptr;
    QList<GaugeCard *> m_cards;
    QList<KeywordDetailFigures::Card> m_shownCards;
    KeywordBottomLine *m_bottomLine = nullptr;
    KeywordDetailHistory *m_history = nullptr;
};

} // namespace Velmora::Views
