#pragma once

#include <QColor>
#include <QWidget>

namespace Velmora::Views {

// An Apple Ads status as a small capsule: "paused" for PAUSED and INACTIVE (any case), "active"
// for anything else.
class StatusPill final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusPill)

public:
    explicit StatusPill(const QString &status, QWidget *parent = nullptr);
    ~StatusPill() override;

    void setStatus(const QString &status);
    static bool isPaused(const QString &status);
    static QString label(const QString &status);
    QString text() const { return label(m_status); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor colour() const;
    QString m_status;
};

// The status a pause or resume button proposes: ENABLED for a paused status (PAUSED in any case),
// PAUSED otherwise; its title is "Resume"/"Pause" and the given suffix.
QString toggledStatus(const QString &status);
QString toggleTitle(const QString &status, const QString &suffix = {});

} // namespace Velmora::Views
