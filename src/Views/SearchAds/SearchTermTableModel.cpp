/*
 * Turns the terms of a report into sorted rows, each with its currency and organic rank, and
 * supplies the texts and cell geometry for painting them. The view's delegate reads whole rows,
 * while data() serves only the plain term.
 */
#include "Views/SearchAds/SearchTermTableModel.h"

#include "Views/Kit/Format.h"
#include "Views/SearchAds/AdsCommon.h"

namespace Velmora::Views {

// One text per column, in the order of titles(). CPI is spend over installs, so 30 spent on 12
// installs gives 2.5; with no installs the dash avoids a division by zero.
QStringList SearchAdTermRow::cellTexts() const
{
    const QString dash = QStringLiteral("\u2013");
    return {
        term.term,
        organicRank >= 1 ? QString() : dash,
        formatCompactCount(term.impressions),
        formatCompactCount(term.taps),
        SearchAdsReport::tapThroughText(term.taps, term.impressions),
        formatCompactCount(term.installs),
        adMoneyText(term.spend, currency),
        term.installs > 0 ? adMoneyText(term.spend / double(term.installs), currency) : dash,
    };
}

namespace SearchTermColumns {

QStringList titles()
{
    return {QObject::tr("TERM"),     QObject::tr("RANK"),  QObject::tr("IMPR"), QObject::tr("TAPS"),
            QObject::tr("TTR"),      QObject::tr("INSTALLS"), QObject::tr("SPEND"), QObject::tr("CPI")};
}

qreal width(int column)
{
    // The 0 for the term column is a placeholder: cellRects gives it the width the others leave.
    static constexpr qreal widths[count] = {0, 46, 72, 72, 60, 72, 82, 82};
    return column >= 0 && column < count ? widths[column] : 0;
}

Qt::Alignment alignment(int column)
{
    if (column == 0)
        return Qt::AlignLeft | Qt::AlignVCenter;
    if (column == 1)
        return Qt::AlignCenter;
    return Qt::AlignRight | Qt::AlignVCenter;
}

QList<QRectF> cellRects(qreal rowWidth, qreal top, qreal height)
{
    qreal fixed = 0;
    for (int column = 1; column < count; ++column)
        fixed += width(column);
    // The fixed columns add up to 486; the term gets what remains after them, the gaps and both
    // paddings. On a row too narrow for that it gets 0 and the others keep their widths.
    const qreal termWidth = std::max<qreal>(0, rowWidth - 2 * padding - fixed - spacing * (count - 1));
    QList<QRectF> rects;
    qreal x = padding;
    for (int column = 0; column < count; ++column) {
        const qreal w = column == 0 ? termWidth : width(column);
        rects.append(QRectF(x, top, w, height));
        x += w + spacing;
    }
    return rects;
}

} // namespace SearchTermColumns

SearchTermTableModel::SearchTermTableModel(QObject *parent) : QAbstractListModel(parent) {}

SearchTermTableModel::~SearchTermTableModel() = default;

void SearchTermTableModel::setTerms(const QList<SearchAds::SearchAdsTermPerf> &terms, const QString &currency,
                                    const SearchAdsReport::TrackedByTerm &tracked, SearchAdsReport::Sort sort)
{
    // The reset makes the view drop its old indexes, so the rows may be replaced freely until it
    // ends.
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(terms.size());
    for (const SearchAds::SearchAdsTermPerf &term : SearchAdsReport::sortedTerms(terms, sort))
        m_rows.append({term, currency, SearchAdsReport::organicRank(tracked, term.term)});
    endResetModel();
}

int SearchTermTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SearchTermTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    // The tooltip gives the full term where the painted one is elided.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_rows.at(index.row()).term.term;
    return {};
}

} // namespace Velmora::Views
