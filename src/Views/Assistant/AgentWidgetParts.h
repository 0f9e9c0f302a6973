#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace Velmora::Views {

// A plain-text label in a font and a colour that follows the palette.
QLabel *agentText(const QString &text, const QFont &font, std::function<QColor(const QPalette &)> colour,
                  QWidget *parent = nullptr);
QLabel *agentText(const QString &text, const QFont &font, PaletteRole role, QWidget *parent = nullptr);

// A rounded box filled and outlined in one tint at two opacities (cards, tiles, change cards).
class AgentBox : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentBox)

public:
    AgentBox(std::function<QColor(const QPalette &)> tint, qreal fill, qreal border, qreal radius,
             QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QColor(const QPalette &)> m_tint;
    qreal m_fill;
    qreal m_border;
    qreal m_radius;
};

// The titled frame most widgets sit in; the title is shown in capitals.
class AgentCard final : public AgentBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentCard)

public:
    AgentCard(const std::optional<QString> &title, QWidget *content, QWidget *parent = nullptr);
};

// A hairline between rows of a widget list.
class AgentRowDivider final : public QWidget
{
public:
    explicit AgentRowDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A list that folds to a number of rows, with "Show all N" / "Show less" under it. Rows are made
// by `makeRow` once each; folding only hides them.
class AgentFoldingList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentFoldingList)

public:
    AgentFoldingList(int total, int limit, std::function<QWidget *(int index)> makeRow, bool dividerBeforeFirst,
                     QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    int visibleRows() const;
    QPushButton *toggle() const { return m_toggle; }

private:
    int m_total;
    int m_limit;
    bool m_expanded = false;
    QList<QWidget *> m_rows;
    QPushButton *m_toggle = nullptr;
};

} // namespace Velmora::Views
