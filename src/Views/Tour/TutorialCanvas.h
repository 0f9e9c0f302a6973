#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace Velmora::Views {

class TintedLabel;

// A miniature window around one of the tour's drawings: a title bar with three dots, the drawing
// padded inside a rounded frame, and an optional caption under the frame.
class TutorialCanvas final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TutorialCanvas)

public:
    static constexpr int titleBarHeight = 22;
    static constexpr int contentPadding = 12;
    static constexpr int cornerRadius = 10;
    static constexpr int dotSide = 7;
    static constexpr int dotSpacing = 5;
    static constexpr int captionSpacing = 8;

    TutorialCanvas(std::optional<QString> caption, QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    // Null without a caption.
    TintedLabel *captionLabel() const { return m_caption; }
    QWidget *frame() const { return m_frame; }
    // The opacity of each title-bar dot, leading one first.
    static QList<qreal> dotOpacities() { return {1.0, 0.7, 0.7}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_frame;
    QWidget *m_content;
    TintedLabel *m_caption = nullptr;
};

} // namespace Velmora::Views
