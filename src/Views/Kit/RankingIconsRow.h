#pragma once

#include <QStringList>
#include <QWidget>

#include <optional>

namespace Velmora::Views {

// The icons of the first apps ranking for a term, then how many more there are.
class RankingIconsRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RankingIconsRow)

public:
    RankingIconsRow(const QStringList &icons, int total, qreal iconSize, QWidget *parent = nullptr);

    // "+N" when total exceeds the icons shown, else none.
    static std::optional<QString> overflowText(qsizetype shown, int total);

    // Held to the width, the row shows fewer icons and counts the rest in its "+N": a narrow
    // column cuts no icon and no count.
    void fitWidth(qreal available);
    qsizetype shownIcons() const { return m_shown; }
    // Keeps fitting the width of the parent's contents as the parent is resized.
    void followParentWidth();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    qreal widthFor(qsizetype shown) const;
    qreal pillWidth(qsizetype shown) const;

    QList<QWidget *> m_icons;
    qsizetype m_count;
    qsizetype m_shown;
    int m_total;
    qreal m_iconSize;
};

} // namespace Velmora::Views
