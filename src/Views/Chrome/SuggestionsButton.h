#pragma once

#include <QAbstractButton>

#include <optional>

namespace Velmora::Views {

class SpinnerStep;

// The toolbar's suggestions button: a bulb (a spinner while mining), "Suggestions" and, once some
// are stored, their count in an accent badge, on a faint capsule.
class SuggestionsButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SuggestionsButton)

public:
    explicit SuggestionsButton(QWidget *parent = nullptr);

    // n: the stored suggestions (0 without an entry).
    void setState(qsizetype count, bool loading);
    qsizetype count() const { return m_count; }
    bool isLoading() const { return m_loading; }
    // Whether the mining's work is being fetched now (the default) rather than waiting its turn: a
    // mining that waits shows a still spinner, which costs no timer and no repaint.
    void setTurning(bool turning);
    // True while the spinner of a mining advances.
    bool isAnimating() const;

    // The badge text, none when no badge shows (no suggestion, or loading).
    static std::optional<QString> badgeText(qsizetype count, bool loading);
    static QString helpText(qsizetype count);

    // Compact, the button drops its title (its tooltip still says what it holds): the toolbar
    // asks for this when its row is too short for every control at full width.
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    // The width the button takes with its title.
    int fullWidth() const { return widthFor(false); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int widthFor(bool compact) const;

    qsizetype m_count = 0;
    bool m_loading = false;
    bool m_turning = true;
    bool m_compact = false;
    SpinnerStep *m_spinner;
};

} // namespace Velmora::Views
