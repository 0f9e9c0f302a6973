#pragma once

#include <QAbstractButton>
#include <QList>
#include <QScrollArea>
#include <QStringList>

#include <functional>

namespace Velmora::Views {

// The tags already in use as clickable chips in a grid of equal columns, at least 70 wide each,
// wrapping onto further rows and scrolling once the rows need more than 90 in height.
class FlowTags final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlowTags)

public:
    static constexpr int minimumColumnWidth = 70;
    static constexpr int spacing = 6;
    static constexpr int maximumHeight = 90;

    FlowTags(const QStringList &tags, std::function<void(const QString &tag)> onTap, QWidget *parent = nullptr);

    QStringList tags() const { return m_tags; }
    // Lays the chips out for a width before the widget has its own (so the first frame is right).
    void layoutForWidth(int width);
    // The chip buttons in tag order.
    QList<QAbstractButton *> chips() const { return m_chips; }

    // How many columns of at least the minimum width fit a width (never fewer than one).
    static int columnCount(int width);
    // The height of the chip rows for a count of chips, columns and a chip height.
    static int contentHeight(int chipCount, int columns, int chipHeight);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutChips(int width);

    QStringList m_tags;
    std::function<void(const QString &)> m_onTap;
    QWidget *m_content = nullptr;
    QList<QAbstractButton *> m_chips;
};

} // namespace Velmora::Views
