#pragma once

#include <QPointer>
#include <QWidget>

namespace Velmora::Views {

// A small information symbol that shows a help popover while the pointer rests on it.
class InfoDot final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InfoDot)

public:
    InfoDot(const QString &title, const QString &text, QWidget *parent = nullptr);
    ~InfoDot() override;

    bool isShown() const { return m_show; }
    void setShown(bool show);
    QString title() const { return m_title; }
    QString text() const { return m_text; }
    // The popover while shown, else null.
    QWidget *popover() const { return m_popover; }

    // The popover's body, 250 wide, for a title and a text; the caller owns it.
    static QWidget *createTooltip(const QString &title, const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString m_title;
    QString m_text;
    bool m_show = false;
    QPointer<QWidget> m_popover;
};

} // namespace Velmora::Views
