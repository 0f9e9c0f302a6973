#pragma once

#include <QWidget>

namespace Velmora::Views {

// The label of a page-level pull-down menu: symbol, current choice and a chevron.
class WorkspaceMenuLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkspaceMenuLabel)

public:
    WorkspaceMenuLabel(const QString &title, const QString &systemImage, QWidget *parent = nullptr);

    void setTitle(const QString &title);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QString m_systemImage;
};

} // namespace Velmora::Views
