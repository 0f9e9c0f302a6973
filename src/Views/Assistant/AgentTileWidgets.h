#pragma once

#include "Assistant/AgentWidget.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

namespace Velmora::Views {

// Small tiles of one figure each, coloured by how good the figure is, in as many columns of at
// least 118 as fit.
class MetricWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MetricWidget)

public:
    static constexpr int minimumTileWidth = 118;
    static constexpr int gap = 7;

    explicit MetricWidget(const QList<Assistant::AgentMetricCell> &cells, QWidget *parent = nullptr);
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);

    QList<QWidget *> m_tiles;
    int m_columns = 0;
};

// What users of competing apps keep asking for: openings and grievances.
class ThemeWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeWidget)

public:
    explicit ThemeWidget(const QList<Assistant::AgentThemeCell> &cells, QWidget *parent = nullptr);
};

// A few customer reviews with their stars.
class ReviewWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReviewWidget)

public:
    // `now` dates the reviews ("3 days ago"); none: the clock.
    explicit ReviewWidget(const QList<Assistant::AgentReviewCell> &cells, QDateTime now = {}, QWidget *parent = nullptr);
};

// The Apple Ads campaigns of the connected account.
class CampaignWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CampaignWidget)

public:
    explicit CampaignWidget(const QList<Assistant::AgentCampaignCell> &cells, QWidget *parent = nullptr);
};

// A proposed Apple Ads change as a tinted card that warns when it can increase spend.
class ChangeWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChangeWidget)

public:
    explicit ChangeWidget(const Assistant::AgentChangeCard &card, QWidget *parent = nullptr);
};

} // namespace Velmora::Views
