#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QAbstractButton>
#include <QFont>
#include <QList>
#include <QScrollArea>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QDialog;
class QHBoxLayout;
class QVBoxLayout;

namespace Velmora::Views {

class SelectableKeywordRow;
class SheetButton;
class ThemedLabel;

// Takes every item but the last `keep` out of the layout; their widgets are hidden at once and
// deleted once control returns to the event loop.
void removeLeadingItems(QBoxLayout *layout, int keep);

// Makes the dialog a fixed-size sheet filled with the window's background and gives it a column
// without margins or spacing for its bands.
QVBoxLayout *sheetColumn(QDialog *sheet, const QString &title, QSize size);

// A sheet's header band, padded 16 on every side: the title over its subtitle (2 points apart) at
// the leading end, then a flexible space; callers add their trailing controls to `row`.
struct SheetHeader
{
    QWidget *band = nullptr;
    QHBoxLayout *row = nullptr;
    ThemedLabel *subtitle = nullptr;
};
SheetHeader sheetHeader(QWidget *parent, const QString &title, qreal titleSize, const QString &subtitle,
                        qreal subtitleSize);

// The footer of a pick sheet, padded 16: callers put their leading items before the stretch at
// index 0 of `row`; then "Cancel" (Escape) and the prominent default button, whose title the caller sets.
struct PickFooter
{
    QWidget *band = nullptr;
    QHBoxLayout *row = nullptr;
    SheetButton *cancel = nullptr;
    SheetButton *add = nullptr;
};
PickFooter pickFooter(QDialog *sheet);

// The small pieces the pick-list sheets share: a symbol in a palette colour, the header's close
// button, a link-style button, the scrolling list of tickable phrases and the centred placeholder
// columns of an empty or busy list.

// A symbol drawn in a palette colour resolved when painted, so it follows the appearance.
class SheetSymbol final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SheetSymbol)

public:
    SheetSymbol(const QString &symbol, qreal side, ThemeColor colour, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setColour(ThemeColor colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    qreal m_side;
    ThemeColor m_colour;
};

// The plain close button of a sheet's header: a filled cross-in-circle in the tertiary colour.
class SheetCloseButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SheetCloseButton)

public:
    explicit SheetCloseButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A button drawn as a link: its title in the accent colour, tertiary while disabled.
class SheetLinkButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SheetLinkButton)

public:
    explicit SheetLinkButton(const QString &title, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A scrolling column of tickable phrases, always showing its scroll bar. The rows are made anew
// only when the listed phrases change; ticks follow the set handed in.
class PickList final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PickList)

public:
    struct Item
    {
        QString text;
        QString detail;
        std::optional<QString> detailHelp;
        bool operator==(const Item &) const = default;
    };

    // onToggle receives the phrase of a clicked row.
    explicit PickList(std::function<void(const QString &)> onToggle, QWidget *parent = nullptr);

    void setItems(const QList<Item> &items, const QSet<QString> &selected);
    void setSelected(const QSet<QString> &selected);
    // The small symbol before each row's detail ("person.2.fill" unless set); rows made later use it.
    void setDetailSymbol(const QString &symbol) { m_detailSymbol = symbol; }
    // A widget that heads the rows and scrolls with them (a progress line); the list owns it.
    void setLead(QWidget *lead);
    const QList<Item> &items() const { return m_items; }
    QList<SelectableKeywordRow *> rows() const;

private:
    std::function<void(const QString &)> m_onToggle;
    QList<Item> m_items;
    QString m_detailSymbol = QStringLiteral("person.2.fill");
    QVBoxLayout *m_lead = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

// A column centred in its area: a symbol over lines of text (each a palette colour and size), or
// with `spinner` a small spinner on top instead of a symbol. Returns the labels in order.
struct PlaceholderLine
{
    QString text;
    qreal size = 13;
    ThemeColor colour = PaletteRole::secondary;
    int maxWidth = 0; // wraps and centres its lines when above 0
    QFont::Weight weight = QFont::Normal;
};
QWidget *centredPlaceholder(const std::optional<QString> &symbol, qreal symbolSide, int spacing,
                            const QList<PlaceholderLine> &lines, QWidget *parent, bool spinner = false);

} // namespace Velmora::Views
