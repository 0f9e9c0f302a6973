#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace Velmora::Views {

// A segmented picker: one segment per choice, the chosen one filled. A click or, with keyboard
// focus, the Left and Right arrow keys choose; `chosen` reports the user's choices only.
class SettingsSegmentedPicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsSegmentedPicker)

public:
    struct Choice
    {
        QVariant value;
        QString label;
    };

    SettingsSegmentedPicker(const QString &accessibleName, QList<Choice> choices, const QVariant &selection,
                            QWidget *parent = nullptr);

    QVariant selection() const { return m_selection; }
    // Shows another choice without reporting it.
    void setSelection(const QVariant &value);
    int selectedIndex() const;
    qsizetype count() const { return m_choices.size(); }
    QString label(int index) const { return m_choices.value(index).label; }
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;

signals:
    void chosen(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void choose(int index);

    QList<Choice> m_choices;
    QVariant m_selection;
    bool m_keyboardFocus = false;
};

} // namespace Velmora::Views
