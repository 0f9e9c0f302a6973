#pragma once

#include "Views/Kit/HoverButton.h"

#include <functional>

class QMenu;

namespace Velmora::Views {

class SpinnerStep;

// A borderless toolbar control: a symbol or a short text, a spinner in its place while busy, and
// optionally a pull-down menu that a click opens below it. The menu is built afresh each time it
// opens, from the builder.
class ToolbarButton final : public HoverButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToolbarButton)

public:
    enum class Label { symbol, text };

    ToolbarButton(Label kind, const QString &label, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString &label);
    // Side of the symbol label (15 unless set).
    void setSymbolSide(qreal side);
    bool isSpinning() const { return m_spinning; }
    void setSpinning(bool spinning);

    // Turns the button into a menu button; `build` fills the (emptied) menu before it shows.
    void setMenuBuilder(std::function<void(QMenu &)> build);
    // The menu as it would open now (built on the spot); null for a plain button.
    QMenu *menu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openMenu();

    Label m_kind;
    QString m_label;
    qreal m_symbolSide = 15;
    bool m_spinning = false;
    QMenu *m_menu = nullptr;
    std::function<void(QMenu &)> m_build;
    SpinnerStep *m_spinner;
};

} // namespace Velmora::Views
