#pragma once

#include "SearchAds/ASAValues.h"
#include "Views/SearchAds/SearchAdsReport.h"

#include <QListView>
#include <QWidget>

class QLabel;

namespace Velmora::Views {

class SearchTermTableModel;

// The rows block: a list of fixed-height rows drawn by a delegate (only the rows on screen are
// painted), as tall as all its rows so the page's scroll view scrolls it, with a rounded border.
class SearchTermRowsView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchTermRowsView)

public:
    explicit SearchTermRowsView(QWidget *parent = nullptr);
    ~SearchTermRowsView() override;
    int hoveredRow() const { return m_hoveredRow; }
    void fitHeight();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    int m_hoveredRow = -1;
};

// The search-term table of the page: the title line with the number of terms, the column titles
// and the rows in the page's order.
class SearchTermTable final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchTermTable)

public:
    explicit SearchTermTable(QWidget *parent = nullptr);
    ~SearchTermTable() override;

    void setTerms(const QList<SearchAds::SearchAdsTermPerf> &terms, const QString &currency,
                  const SearchAdsReport::TrackedByTerm &tracked, SearchAdsReport::Sort sort);
    SearchTermTableModel *model() const { return m_model; }
    SearchTermRowsView *rows() const { return m_rows; }
    QString countText() const;

private:
    SearchTermTableModel *m_model;
    SearchTermRowsView *m_rows;
    QLabel *m_count;
};

} // namespace Velmora::Views
