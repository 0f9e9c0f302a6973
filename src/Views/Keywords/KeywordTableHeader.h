#pragma once

#include "Views/Keywords/KeywordLayout.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace Velmora::Views {

class InfoLabel;

// The keyword table's fixed title row: a caption per column and, under it, a label with a help
// popover for every figure, each standing over its cell of the rows. It shows no sort state.
class KeywordTableHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeywordTableHeader)

public:
    static constexpr int headerHeight = 48;

    struct Label
    {
        QString title;
        QString fullTitle;
        QString help;
        bool operator==(const Label &) const = default;
    };
    struct Column
    {
        QString caption;
        QList<Label> labels;
        bool operator==(const Column &) const = default;
    };
    // The five columns in order: rank, keyword, signals, market, who ranks here.
    static const QList<Column> &columns();

    explicit KeywordTableHeader(QWidget *parent = nullptr);
    void setColumnLayout(const KeywordLayout &layout);
    const KeywordLayout &columnLayout() const { return m_layout; }

    // The labels in column order, for tests and the table.
    const QList<InfoLabel *> &labels() const { return m_labels; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    // The x range of column i across the current width.
    QPair<double, double> columnSpan(int index) const;

    KeywordLayout m_layout;
    QList<InfoLabel *> m_labels;
};

} // namespace Velmora::Views
