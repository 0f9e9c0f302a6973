#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace Velmora::Views {

// The platform's named colours the tour's drawings use, as fixed sRGB values, so the drawings look
// the same on every desktop.
enum class NamedColor { indigo, pink, cyan, orange, purple, teal };
QColor namedColor(NamedColor colour);

// A small ring gauge: a faint track, an arc from the top running clockwise to value / 100 of the
// circle, and the value in the middle.
class MockRing final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MockRing)

public:
    static constexpr int side = 26;
    static constexpr qreal lineWidth = 2.5;

    MockRing(int value, ThemeColor colour, QWidget *parent = nullptr);

    int value() const { return m_value; }
    ThemeColor colour() const { return m_colour; }
    // The arc's span in Qt's sixteenths of a degree: negative runs clockwise; starts at 90°, the top.
    static int arcSpan(int value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_value;
    ThemeColor m_colour;
};

// A thin capsule track, width long, with the leading fraction of it filled.
class MockBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MockBar)

public:
    static constexpr int height = 5;

    MockBar(double fraction, ThemeColor colour, int width, QWidget *parent = nullptr);

    double fraction() const { return m_fraction; }
    ThemeColor colour() const { return m_colour; }
    qreal filledLength() const { return m_fraction * m_width; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction;
    ThemeColor m_colour;
    int m_width;
};

// A stand-in app icon: a rounded square in a gentle gradient of one colour.
class MockIcon final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MockIcon)

public:
    MockIcon(const QColor &colour, int size, QWidget *parent = nullptr);

    QColor colour() const { return m_colour; }
    qreal cornerRadius() const { return 0.24 * m_size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
    int m_size;
};

// Column titles in upper case, each in an equal share of the width.
class MockColumnHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MockColumnHeader)

public:
    explicit MockColumnHeader(const QStringList &titles, QWidget *parent = nullptr);

    QStringList shownTitles() const;
    // Where each title starts, from the leading edge.
    QList<int> columnStarts() const;
};

// The mock tables' frame: an optional header and then rows, each row 5 points padded above and
// below and followed by a faint divider (the last row too).
class MockTable final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MockTable)

public:
    static constexpr qreal rowDividerOpacity = 0.4;

    // No titles: the table has no header.
    explicit MockTable(const QStringList &titles, QWidget *parent = nullptr);

    // A new row; the caller fills its horizontal layout.
    QWidget *addRow(int spacing = 0);
    int rowCount() const { return m_rows; }
    MockColumnHeader *header() const { return m_header; }

private:
    QVBoxLayout *m_layout;
    MockColumnHeader *m_header = nullptr;
    int m_rows = 0;
};

// A cell of an equal-width row: takes an equal share whatever its content's width.
QWidget *equalCell(QWidget *content, QWidget *parent);

} // namespace Velmora::Views
