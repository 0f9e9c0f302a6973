#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>

class QNetworkReply;

namespace Velmora::Views {

class AnimatedValue;
class MiniSpinner;

// An App Store app's icon loaded from its artwork address, with a letter tile
// standing in while there is no picture.
class AppIconView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppIconView)

public:
    enum class Phase { empty, loading, loaded, failed };

    AppIconView(const QString &url, qreal size, qreal corner, std::optional<QString> fallbackText = std::nullopt,
                QWidget *parent = nullptr);
    ~AppIconView() override;

    Phase phase() const { return m_phase; }
    QString url() const { return m_url; }

    // The tile's text: the first character after leading spaces and tabs,
    // upper-cased (which may give two letters); empty when there is none.
    static QString placeholderText(const std::optional<QString> &fallbackText);

    // A download that takes longer than this, in all, fails and the placeholder stays; by default
    // the HTTP client's time-out. Tests shorten it.
    static void setTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds timeout();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void startLoading();
    void finish(QNetworkReply *reply);

    QString m_url;
    qreal m_size;
    qreal m_corner;
    std::optional<QString> m_fallbackText;
    Phase m_phase = Phase::empty;
    QImage m_image;
    QPointer<QNetworkReply> m_reply;
    MiniSpinner *m_spinner;
    AnimatedValue *m_imageOpacity;
};

} // namespace Velmora::Views
