#pragma once

#include "SearchAds/ASAValues.h"
#include "Views/SearchAds/SearchAdsReport.h"

#include <QAbstractListModel>
#include <QList>
#include <QRectF>
#include <QStringList>

namespace Velmora::Views {

// One row of the search-term table: the term's figures, the account currency and the organic
// place of its tracked keyword (0 without one).
struct SearchAdTermRow
{
    SearchAds::SearchAdsTermPerf term;
    QString currency;
    int organicRank = 0;

    // The eight cell texts, in column order; the rank cell is empty when a badge stands there.
    QStringList cellTexts() const;
    bool installsInGood() const { return term.installs > 0; }
};

// The table's columns: titles, fixed widths (the term takes what is left), and where each cell's
// content sits in a row of a given width (12 points padding each side, 10 between cells).
namespace SearchTermColumns {
inline constexpr int count = 8;
inline constexpr qreal padding = 12;
inline constexpr qreal spacing = 10;
inline constexpr qreal rowHeight = 40;
inline constexpr qreal headerHeight = 28;
QStringList titles();
// The fixed width of a column; 0 for the term column.
qreal width(int column);
Qt::Alignment alignment(int column);
QList<QRectF> cellRects(qreal rowWidth, qreal top, qreal height);
} // namespace SearchTermColumns

// The table's rows as a list model: every term of the read, sorted by the page's order. Rows are
// drawn by the table's delegate from row(); the display role holds the term text.
class SearchTermTableModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchTermTableModel)

public:
    explicit SearchTermTableModel(QObject *parent = nullptr);
    ~SearchTermTableModel() override;

    // Replaces every row: the terms in the order `sort` gives, each with its organic place.
    void setTerms(const QList<SearchAds::SearchAdsTermPerf> &terms, const QString &currency,
                  const SearchAdsReport::TrackedByTerm &tracked, SearchAdsReport::Sort sort);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    const SearchAdTermRow &row(int index) const { return m_rows.at(index); }

private:
    QList<SearchAdTermRow> m_rows;
};

} // namespace Velmora::Views
