#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace Velmora::Views {

class MiniSpinner;
class PillButton;

// A determinate progress bar: a capsule track filled to a fraction, at most a given width.
class LinearProgress final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinearProgress)

public:
    LinearProgress(int maxWidth, QWidget *parent = nullptr);
    // Clamped to 0…1; anything not finite counts as 0.
    void setValue(double fraction);
    double value() const { return m_value; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_maxWidth;
    double m_value = 0;
};

// The display while a sweep runs and has found nothing yet: a spinner, what it is doing, why it
// takes a while and, once the number of terms is known and it is not waiting, a progress bar.
class ScanningState final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScanningState)

public:
    explicit ScanningState(QWidget *parent = nullptr);

    void setState(int checked, int total, const std::optional<QString> &queued, const std::optional<QString> &stage);

    static QString titleText(int total, const std::optional<QString> &queued, const std::optional<QString> &stage);
    static QString messageText(bool queued);
    static bool showsProgress(int total, bool queued);
    static QString checkedText(int checked, int total);

    QLabel *title() const { return m_title; }
    QLabel *message() const { return m_message; }
    LinearProgress *bar() const { return m_bar; }
    QLabel *checkedLabel() const { return m_checked; }

private:
    MiniSpinner *m_spinner;
    QLabel *m_title;
    QLabel *m_message;
    LinearProgress *m_bar;
    QLabel *m_checked;
};

// The nothing-found and failed displays: a symbol, a title, a message and an optional action.
class EmptyRankingState final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmptyRankingState)

public:
    struct Action
    {
        QString title;
        std::function<void()> run;
    };

    explicit EmptyRankingState(QWidget *parent = nullptr);

    void setContent(const QString &symbol, const QString &title, const QString &message,
                    std::optional<Action> action);

    QString symbol() const { return m_symbolName; }
    QLabel *title() const { return m_title; }
    QLabel *message() const { return m_message; }
    // The action's button, or null without an action.
    PillButton *actionButton() const { return m_actionSlot->isVisibleTo(this) ? m_action : nullptr; }

private:
    QString m_symbolName;
    QLabel *m_symbol = nullptr;
    QLabel *m_title;
    QLabel *m_message;
    QWidget *m_actionSlot;
    PillButton *m_action = nullptr;
    std::function<void()> m_run;
};

} // namespace Velmora::Views
