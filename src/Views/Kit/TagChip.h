#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QWidget>

#include <functional>

namespace Velmora::Views {

// A small capsule showing a tag, optionally with a remove button.
class TagChip final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TagChip)

public:
    TagChip(const QString &tag, ThemeColor color, bool removable, std::function<void()> onRemove = {},
            QWidget *parent = nullptr);

    bool hasRemoveButton() const { return m_removable; }
    // Where the remove button takes clicks; empty when there is none.
    QRectF removeRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Space, Backspace or Delete removes a removable chip that has the keyboard.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_tag;
    ThemeColor m_color;
    bool m_removable;
    std::function<void()> m_onRemove;
};

} // namespace Velmora::Views
