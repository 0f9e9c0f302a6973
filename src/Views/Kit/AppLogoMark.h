#pragma once

#include <QWidget>

namespace Velmora::Views {

// The running application's own icon, with rounded corners.
class AppLogoMark final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppLogoMark)

public:
    explicit AppLogoMark(qreal size, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_size;
};

} // namespace Velmora::Views
