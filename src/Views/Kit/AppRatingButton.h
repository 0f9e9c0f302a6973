#pragma once

#include "Views/Kit/AppRatingScore.h"

#include "Views/Kit/HoverButton.h"

#include <functional>
#include <optional>

namespace Velmora::Views {

class AppRatingBadge;

// The App Rating badge beside a two-line caption, as a toolbar button.
class AppRatingButton final : public HoverButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRatingButton)

public:
    AppRatingButton(std::optional<AppRatingScore> result, bool isBuilding, std::function<void()> action,
                    QWidget *parent = nullptr);

    void setState(std::optional<AppRatingScore> result, bool isBuilding);
    void setTurning(bool turning);

    // The tier phrase with a result, else "Measuring…" or "Not measured yet".
    static QString statusText(const std::optional<AppRatingScore> &result, bool isBuilding);
    static QString helpText(const std::optional<AppRatingScore> &result, bool isBuilding);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal captionWidth() const;

    std::optional<AppRatingScore> m_result;
    bool m_isBuilding;
    AppRatingBadge *m_badge;
};

} // namespace Velmora::Views
