#pragma once

#include "Model/Country.h"

#include <QList>
#include <QWidget>

class QLineEdit;
class QScrollArea;
class QStackedWidget;

namespace Velmora::Views {

class StorefrontCell;

// Picks one App Store storefront: a search field over a scrolling grid of cards.
class StorefrontGrid final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StorefrontGrid)

public:
    StorefrontGrid(Model::Country selection, qreal visibleHeight, QWidget *parent = nullptr);

    Model::Country selection() const { return m_selection; }
    // The caller's own change: marks the card without reporting it back.
    void setSelection(const Model::Country &country);
    QString query() const;
    void setQuery(const QString &query);
    // Storefronts matching the current query, in the table's order.
    QList<Model::Country> filteredStorefronts() const;
    // Names containing the trimmed, lower-cased query, or codes starting with it.
    static QList<Model::Country> filteredStorefronts(const QString &query);

    bool isShowingEmptyResult() const;
    bool isClearButtonShown() const;
    QString emptyResultText() const;
    // Clears the query and puts the focus in the search field.
    void clearSearch();
    QLineEdit *searchField() const { return m_field; }
    QList<StorefrontCell *> cells() const { return m_cells; }

signals:
    // A click on a card chose this storefront (also when it was already chosen).
    void selectionChanged(const Velmora::Model::Country &country);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void styleScrollBar();

    Model::Country m_selection;
    qreal m_visibleHeight;
    QWidget *m_searchRow;
    QLineEdit *m_field;
    QWidget *m_clearButton;
    QStackedWidget *m_results;
    QScrollArea *m_scroll;
    QWidget *m_grid;
    QWidget *m_empty;
    QList<StorefrontCell *> m_cells;
};

} // namespace Velmora::Views
