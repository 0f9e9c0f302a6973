#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QAbstractButton>
#include <QFont>
#include <QWidget>

class QDialog;
class QVBoxLayout;

namespace Velmora::Views {

// The small painted pieces the ranked-app rows and the research sheets share.

// One line of text in a palette colour, cut with an ellipsis when it does not fit.
class TextCell final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextCell)

public:
    TextCell(const QString &text, const QFont &font, ThemeColor color, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    const QFont &textFont() const { return m_font; }
    void setColor(ThemeColor color);
    ThemeColor color() const { return m_color; }
    // Digits all as wide as the widest one, so figures line up.
    void setTabular(bool tabular);
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QFont m_font;
    ThemeColor m_color;
    bool m_tabular = false;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// A system symbol drawn in a palette colour, centred in its frame.
class SymbolGlyph final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SymbolGlyph)

public:
    SymbolGlyph(const QString &symbol, qreal side, ThemeColor color, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    qreal m_side;
    ThemeColor m_color;
};

// A borderless button that is only a symbol, drawn at an opacity its owner sets (hover looks).
class SymbolButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SymbolButton)

public:
    SymbolButton(const QString &symbol, qreal side, ThemeColor color, QWidget *parent = nullptr);

    void setOpacity(qreal opacity);
    qreal opacity() const { return m_opacity; }
    QString symbol() const { return m_symbol; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    qreal m_side;
    ThemeColor m_color;
    qreal m_opacity = 1.0;
};

// A short text on a filled capsule ("Your app", a count pill).
class CapsuleLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CapsuleLabel)

public:
    CapsuleLabel(const QString &text, const QFont &font, ThemeColor textColor, ThemeColor fill, int horizontalPadding,
                 int verticalPadding, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QFont m_font;
    ThemeColor m_textColor;
    ThemeColor m_fill;
    int m_horizontalPadding;
    int m_verticalPadding;
};

// The research sheets' close button: the filled cross in the tertiary colour.
SymbolButton *sheetCloseButton(QWidget *parent);

// Makes the dialog a window-modal sheet of a fixed size on the window background and returns its
// column (no margins, no spacing) for the header, body and footer.
QVBoxLayout *researchSheetColumn(QDialog *sheet, const QString &title, int width, int height);

} // namespace Velmora::Views
