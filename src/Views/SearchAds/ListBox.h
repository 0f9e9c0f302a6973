#pragma once

#include <QWidget>

class QVBoxLayout;

namespace Velmora::Views {

// Rows stacked with no spacing on a faint rounded card (ad groups, keywords).
class ListBox final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListBox)

public:
    explicit ListBox(QWidget *parent = nullptr);
    ~ListBox() override;
    QVBoxLayout *rows() const { return m_rows; }
    void clear();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_rows;
};

} // namespace Velmora::Views
