#pragma once

#include "Model/Keyword.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace Velmora::Views {

class AnimatedValue;

// The detail of one keyword as a card over the whole workspace: a dimmed backdrop that closes it
// on a click, Escape that closes it, and the card itself, which keeps its own clicks.
class KeywordDetailOverlay final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeywordDetailOverlay)

public:
    // Builds the card's content for a keyword; the content calls onClose to close itself.
    using ContentFactory = std::function<QWidget *(Model::Keyword *keyword, std::function<void()> onClose, QWidget *parent)>;

    KeywordDetailOverlay(Model::Keyword *keyword, std::function<void()> onClose, const ContentFactory &content,
                         QWidget *parent);

    Model::Keyword *keyword() const { return m_keyword.data(); }
    QWidget *card() const { return m_card; }
    // Fills the parent and keeps filling it as it resizes.
    void attach();
    // Fades out and deletes itself; it takes no input meanwhile.
    void dismiss();
    bool isDismissing() const { return m_dismissing; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutCard();
    void restShadow();
    void opacityChanged();

    QPointer<Model::Keyword> m_keyword;
    QPointer<QWidget> m_focusBefore;
    std::function<void()> m_onClose;
    QWidget *m_card = nullptr;
    AnimatedValue *m_opacity = nullptr;
    QGraphicsOpacityEffect *m_fade = nullptr;
    bool m_dismissing = false;
};

} // namespace Velmora::Views
