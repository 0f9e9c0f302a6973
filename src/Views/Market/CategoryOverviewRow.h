#pragma once

#include "Model/AppGenre.h"
#include "Services/CategorySummary.h"
#include "Views/Market/OverviewLayout.h"

#include <QAbstractButton>
#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace Velmora::Store {
struct Workspace;
}

namespace Velmora::Views {

// How one category's audience compares with the largest: a marker on a square-root axis with
// ticks at 1 %, 10 %, 50 % and 100 %, so the leaders stay apart while small categories stay visible.
class AudienceScale final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AudienceScale)

public:
    static constexpr int scaleWidth = 58;
    static constexpr int scaleHeight = 14;
    static constexpr int markerWidth = 3;

    explicit AudienceScale(double share, QWidget *parent = nullptr);

    double share() const { return m_share; }
    // The left edge of the marker in a scale `width` wide: √share of the travel, capped at the end.
    static double markerLeft(double share, double width = scaleWidth);
    // The left edge of the tick at `fraction` of the largest audience.
    static double tickLeft(double fraction, double width = scaleWidth);

    QSize sizeHint() const override { return {scaleWidth, scaleHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_share;
};

// One category of the overview: its name, rings, audience compared with the largest, money
// estimates, subscription share and top apps. It reads the category's summary from the store each
// time it is refreshed; a figure not there yet shows a small spinner while the summary loads, else
// a dash. The whole row is a button that opens the category.
class CategoryOverviewRow final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryOverviewRow)

public:
    static constexpr int rowHeight = 44;
    static constexpr int spacing = 12;
    static constexpr int padding = 16;

    // What a figure cell shows.
    enum class Cell { figure, spinner, dash };

    explicit CategoryOverviewRow(Store::Workspace &workspace, QWidget *parent = nullptr);

    // Shows the category with the table's largest audience and widths, and reads its summary anew.
    void setCategory(const Model::AppGenre &genre, double maxAudience, const OverviewLayout &layout);
    void setOnOpen(std::function<void()> onOpen) { m_onOpen = std::move(onOpen); }
    // Reads the summary anew.
    void refresh();

    const Model::AppGenre &genre() const { return m_genre; }
    bool hovering() const { return m_hovering; }
    // What the named cell shows now ("demand", "compared", "difficulty", "downloads", "revenue",
    // "subscription", "topApps").
    Cell cellState(const QString &cell) const;
    QString cellText(const QString &cell) const;
    QString cellHelp(const QString &cell) const;

    // The audience of a summary as a rating count: its own when above 0, else the demand turned
    // back into one.
    static double audienceFigure(const Services::CategorySummary &summary);
    // "100%", "37%", "5.0%", "<0.1%".
    static QString shareText(double share);
    static QString comparedHelp(const Services::CategorySummary &summary, double share);
    static QString revenueHelp(const std::optional<Services::CategorySummary> &summary);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *cellBox(const QString &name, int width, bool stretches = false);
    void fill(const QString &name, QWidget *content, Qt::Alignment alignment, const QString &help = {});
    void fillMissing(const QString &name, bool loading, Qt::Alignment alignment, const QString &help = {});

    Store::Workspace &m_workspace;
    Model::AppGenre m_genre;
    double m_maxAudience = 0;
    OverviewLayout m_layout;
    std::function<void()> m_onOpen;
    bool m_hovering = false;
    QHBoxLayout *m_row = nullptr;
    QHash<QString, QWidget *> m_cells;
    QHash<QString, Cell> m_states;
    QHash<QString, QString> m_texts;
};

} // namespace Velmora::Views
