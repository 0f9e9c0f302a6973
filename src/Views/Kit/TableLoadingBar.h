#pragma once

#include <QWidget>

#include <optional>

namespace Velmora::Views {

class LoadingStatusLabel;

// A strip under a table while a batch of work runs: spinner, status text and,
// for a batch of known size, a progress bar.
class TableLoadingBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableLoadingBar)

public:
    TableLoadingBar(const QString &text, qint64 done, qint64 total, QWidget *parent = nullptr);

    void setProgress(const QString &text, qint64 done, qint64 total);
    // Whether the batch's work is under way (the default) rather than waiting its turn.
    void setTurning(bool turning);

    // The bar's filled fraction, or none when the total hides the bar.
    static std::optional<qreal> progressFraction(qint64 done, qint64 total);
    bool showsProgressBar() const { return progressFraction(m_done, m_total).has_value(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    LoadingStatusLabel *m_label;
    qint64 m_done;
    qint64 m_total;
};

} // namespace Velmora::Views
