#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace Velmora::Views {

// One tickable phrase of a pick list: a check circle, the phrase and an optional figure.
class SelectableKeywordRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectableKeywordRow)

public:
    SelectableKeywordRow(const QString &text, std::optional<QString> detailIcon, std::optional<QString> detail,
                         std::optional<QString> detailHelp, bool isSelected, std::function<void()> onToggle,
                         QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_isSelected; }
    bool isHovering() const { return m_hovering; }
    // The detail's tooltip: none without a detail, else the help or an empty text.
    std::optional<QString> detailToolTip() const;
    QRectF detailRect() const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Space ticks or unticks the row that has the keyboard.
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    qreal detailWidth() const;

    QString m_text;
    std::optional<QString> m_detailIcon;
    std::optional<QString> m_detail;
    std::optional<QString> m_detailHelp;
    bool m_isSelected;
    std::function<void()> m_onToggle;
    bool m_hovering = false;
};

} // namespace Velmora::Views
