#pragma once

#include "Research/SpaceIntelligence.h"
#include "Views/Kit/ThemeColor.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>

namespace Velmora::Views {

class InfoDot;
class TextCell;
class ThemedLabel;

// The pieces of the "Your Space" page: a figure card, one review theme, one app of the space and the
// rounded box that stacks rows.

// A figure card: the label upper-cased (with an info dot for a definition), the figure large in
// its colour, a caption under it.
class SpaceStatCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpaceStatCard)

public:
    SpaceStatCard(const QString &label, const QString &value, ThemeColor colour, const QString &caption,
                  const std::optional<QString> &definition, QWidget *parent = nullptr);

    TextCell *valueCell() const { return m_value; }
    ThemedLabel *captionLabel() const { return m_caption; }
    InfoDot *infoDot() const { return m_dot; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextCell *m_value;
    ThemedLabel *m_caption;
    InfoDot *m_dot = nullptr;
};

// One review theme: how often it came up, its title (and how many apps it spans), then its
// examples quoted with their app, stars and age.
class ThemeRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeRow)

public:
    // `now` is what the examples' ages are measured from.
    ThemeRow(const Research::ComplaintTheme &theme, const QDateTime &now, QWidget *parent = nullptr);

    // "across 2 apps", or none for a theme of one app.
    static std::optional<QString> spanText(qint64 appCount);
    // "4★ · 3 weeks ago".
    static QString exampleMeta(qint64 rating, const QDateTime &date, const QDateTime &now);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One app of the space on a 42-point line: icon, name (with "You" for the tracked app) over how
// many of the tracked keywords it ranks for, then its new revenue a month, price and business model.
class SpaceAppRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpaceAppRow)

public:
    SpaceAppRow(const Research::SpaceApp &spaceApp, qint64 keywordCount, bool isOwn, const QString &storefront,
                QWidget *parent = nullptr);

    const Research::SpaceApp &spaceApp() const { return m_app; }
    bool isOwn() const { return m_isOwn; }
    // "~$12.5K/mo" for a revenue above 0, else none.
    static std::optional<QString> revenueText(const Research::SpaceApp &spaceApp, const QString &storefront);
    // The business model's chip: its name and colour.
    static std::pair<QString, PaletteRole> modelChip(Research::MonetizationModel model);

    ThemedLabel *rankLine() const { return m_ranks; }
    QWidget *revenueLabel() const { return m_revenue; }
    QWidget *priceLabel() const { return m_price; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Research::SpaceApp m_app;
    bool m_isOwn;
    ThemedLabel *m_ranks;
    QWidget *m_revenue = nullptr;
    QWidget *m_price = nullptr;
};

// Rows stacked without spacing on a faint rounded box with a hairline edge.
class SpaceListBox final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpaceListBox)

public:
    explicit SpaceListBox(QWidget *parent = nullptr);
    void addRow(QWidget *row);
    int rowCount() const;
    QWidget *row(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Velmora::Views
