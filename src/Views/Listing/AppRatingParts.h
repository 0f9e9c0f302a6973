#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QFrame>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace Velmora::Views {

class AnimatedValue;

// The small upper-case caption most sections of the listing report begin with.
class SectionLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SectionLabel)

public:
    explicit SectionLabel(const QString &text, QWidget *parent = nullptr);

    // As shown: upper case.
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QFont m_font;
};

// A capsule track across the width with a capsule fill from the leading edge, value ÷ 100 of the
// width and never narrower than 4 points; with no fill, the track alone. The fill's changes run
// over 0.45 s when asked to.
class ScoreCapsuleBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScoreCapsuleBar)

public:
    ScoreCapsuleBar(qreal height, bool animated, QWidget *parent = nullptr);

    // The fill's value (0–100) and colour; none shows the track only.
    void setFill(std::optional<int> value, PaletteRole colour);
    std::optional<int> fillValue() const { return m_value; }
    PaletteRole fillColour() const { return m_colour; }
    // The whole bar's opacity.
    void setBarOpacity(qreal opacity);
    qreal barOpacity() const { return m_opacity; }

    // The larger of value × width ÷ 100 and 4.
    static qreal fillWidth(int value, qreal width);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_height;
    bool m_animated;
    std::optional<int> m_value;
    PaletteRole m_colour = PaletteRole::good;
    qreal m_opacity = 1.0;
    AnimatedValue *m_fraction;
};

// The look the analysis prompt and the verdict share: a faint accent fill on an 11-point rounded
// rectangle, outlined in the accent; its content's layout pads it 12 points.
class AccentCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccentCard)

public:
    explicit AccentCard(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A sentence on a faint rounded panel with an accent bar along its leading edge.
class BalanceNote final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BalanceNote)

public:
    explicit BalanceNote(const QString &text, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
};

// A label that wraps onto as many lines as it needs, in a palette colour.
QLabel *wrappingLabel(const QString &text, qreal size, QFont::Weight weight, ThemeColor colour, QWidget *parent);

} // namespace Velmora::Views
