#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QAbstractButton>
#include <QFont>

namespace Velmora::Views {

// A button of the Apple Ads set-up: an optional symbol before its title, drawn in one of three
// looks. Prominent fills it with its tint (white title); bordered gives it a faint fill and a
// hairline; plain is the title alone in its tint. A ring shows keyboard focus; Space presses it,
// and Return too while it is the default button of its sheet.
class ASASymbolButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ASASymbolButton)

public:
    enum class Look { prominent, bordered, plain };

    ASASymbolButton(const QString &title, const QString &symbol, Look look, ThemeColor tint,
                    QWidget *parent = nullptr);

    Look look() const { return m_look; }
    QString symbol() const { return m_symbol; }
    ThemeColor tint() const { return m_tint; }
    // Title, symbol and tint at once (a copy button's confirmation).
    void setLabel(const QString &title, const QString &symbol, ThemeColor tint);
    void setTitleFont(const QFont &font);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    qreal symbolSide() const;

    QString m_symbol;
    Look m_look;
    ThemeColor m_tint;
    bool m_keyboardFocus = false;
};

} // namespace Velmora::Views
