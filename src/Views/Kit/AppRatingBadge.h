#pragma once

#include "Views/Kit/AppRatingScore.h"

#include <QWidget>

#include <optional>

namespace Velmora::Views {

class AnimatedValue;
class MiniSpinner;

// The App Rating as a small ring with the score in the middle.
class AppRatingBadge final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRatingBadge)

public:
    enum class Size { regular };

    AppRatingBadge(std::optional<AppRatingScore> result, Size size, bool isBuilding, QWidget *parent = nullptr);

    void setState(std::optional<AppRatingScore> result, bool isBuilding);
    // Whether the build's spinner turns (its work is being fetched) or stands still (it waits its turn).
    void setTurning(bool turning);

    // max(score ÷ 100, 0.02) with a result, so a 0 still shows a dot; else 0.
    static qreal arcFraction(const std::optional<AppRatingScore> &result);
    static QString helpText(const std::optional<AppRatingScore> &result, bool isBuilding);
    static QString accessibilityText(const std::optional<AppRatingScore> &result);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    std::optional<AppRatingScore> m_result;
    bool m_isBuilding;
    MiniSpinner *m_spinner;
    AnimatedValue *m_fraction;
    AnimatedValue *m_shownScore;
};

} // namespace Velmora::Views
