#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QAbstractButton>

#include <functional>

namespace Velmora::Views {

class SpinnerStep;

// The capsule call-to-action: a white symbol (or a small white spinner) and a white title on a
// capsule of the tint. It has no hover or disabled look of its own beyond the dimming of a plain
// button.
class PillButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PillButton)

public:
    static constexpr qreal pillHeight = 30;

    PillButton(const QString &title, const QString &systemImage, ThemeColor tint, bool showsSpinner,
               std::function<void()> action, QWidget *parent = nullptr);

    QString title() const { return text(); }
    QString systemImage() const { return m_systemImage; }
    bool showsSpinner() const { return m_showsSpinner; }
    void setShowsSpinner(bool showsSpinner);
    void setTint(ThemeColor tint);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_systemImage;
    ThemeColor m_tint;
    bool m_showsSpinner;
    std::function<void()> m_action;
    SpinnerStep *m_spinner;
};

} // namespace Velmora::Views
