#pragma once

#include <QWidget>

namespace Velmora::Views {

class MiniSpinner;

// A small spinner followed by a status text, shown verbatim.
class LoadingStatusLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoadingStatusLabel)

public:
    explicit LoadingStatusLabel(const QString &text, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    // Whether the work it reports is under way (the default) rather than waiting its turn: only then
    // does its spinner turn.
    void setTurning(bool turning);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    MiniSpinner *m_spinner;
};

} // namespace Velmora::Views
