#pragma once

#include <QWidget>

#include <optional>

namespace Velmora::Views {

class InfoDot;

// A table column's title with an optional help dot and sort arrow.
class InfoLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InfoLabel)

public:
    enum class SortState { none, ascending, descending };

    InfoLabel(const QString &title, std::optional<QString> fullTitle = std::nullopt,
              std::optional<QString> help = std::nullopt, SortState sort = SortState::none, QWidget *parent = nullptr);

    void setSort(SortState sort);
    // The help dot, or null without a help text.
    InfoDot *infoDot() const { return m_dot; }
    // "chevron.up", "chevron.down" or empty.
    static QString sortSymbol(SortState sort);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();
    qreal titleWidth() const;

    QString m_title;
    SortState m_sort;
    InfoDot *m_dot = nullptr;
};

} // namespace Velmora::Views
