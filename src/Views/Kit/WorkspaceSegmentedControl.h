#pragma once

#include <QList>
#include <QVariant>
#include <QWidget>

namespace Velmora::Views {

// A fixed-width segmented control over any value; segments compare values by
// equality, so two equal options are selected together. Tab reaches it; the arrow
// keys then choose the segment before or after the selected one.
class WorkspaceSegmentedControl final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkspaceSegmentedControl)

public:
    struct Option
    {
        QVariant value;
        QString label;
    };

    WorkspaceSegmentedControl(QList<Option> options, QVariant selection, qreal width, QWidget *parent = nullptr);

    QVariant selection() const { return m_selection; }
    // Draws another value without reporting it (the caller's own change).
    void setSelection(const QVariant &value);
    bool isSegmentSelected(int index) const;
    // The rectangle of one segment; the whole of it takes clicks.
    QRectF segmentRect(int index) const;
    int segmentAt(const QPointF &point) const;
    qsizetype count() const { return m_options.size(); }

signals:
    // A click chose this value (also when it was already selected).
    void selectionChanged(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QList<Option> m_options;
    QVariant m_selection;
    qreal m_width;
    bool m_keyboardFocus = false;
};

} // namespace Velmora::Views
