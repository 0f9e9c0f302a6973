#pragma once

#include "Model/Country.h"

#include <QWidget>

namespace Velmora::Views {

class AnimatedValue;

// One storefront card of the storefront grid: flag, name and code; ticked when chosen. Reached
// with Tab and chosen with Space as well as with a click.
class StorefrontCell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StorefrontCell)

public:
    StorefrontCell(Model::Country country, bool isSelected, QWidget *parent = nullptr);

    const Model::Country &country() const { return m_country; }
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);

    static constexpr int cellHeight = 46;

signals:
    void clicked(const Velmora::Model::Country &country);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Tab reaches every card; Space chooses it, as it presses a button.
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Model::Country m_country;
    bool m_isSelected;
    AnimatedValue *m_selected;
    AnimatedValue *m_hover;
};

} // namespace Velmora::Views
