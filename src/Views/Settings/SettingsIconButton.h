#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QAbstractButton>

namespace Velmora::Views {

// A borderless button that is only a symbol in a palette colour; a ring shows keyboard focus.
class SettingsIconButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsIconButton)

public:
    SettingsIconButton(const QString &symbol, qreal side, ThemeColor colour, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString m_symbol;
    qreal m_side;
    ThemeColor m_colour;
    bool m_keyboardFocus = false;
};

} // namespace Velmora::Views
