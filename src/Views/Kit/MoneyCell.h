#pragma once

#include "Views/Kit/MonetizationFigures.h"

#include <QWidget>

namespace Velmora::Views {

class MiniSpinner;

// Shared body of the revenue and downloads cells: a spinner or one short text.
class MoneyCell : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoneyCell)

public:
    MoneyCellContent content() const { return m_content; }
    // Whether the computation its spinner stands for is under way (the default) rather than waiting
    // its turn: only then does the spinner turn.
    void setTurning(bool turning);
    QSize sizeHint() const override;

protected:
    explicit MoneyCell(QWidget *parent);
    void setContent(MoneyCellContent content);
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QFont cellFont() const;

    MoneyCellContent m_content;
    MiniSpinner *m_spinner;
};

// The estimated monthly revenue of the apps ranking for a term.
class RevenueCell final : public MoneyCell
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RevenueCell)

public:
    RevenueCell(std::optional<MonetizationFigures> summary, bool isComputing, QWidget *parent = nullptr);
    void setState(std::optional<MonetizationFigures> summary, bool isComputing);
    static MoneyCellContent contentFor(const std::optional<MonetizationFigures> &summary, bool isComputing);
};

// The estimated daily downloads of the apps ranking for a term.
class DownloadsCell final : public MoneyCell
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadsCell)

public:
    DownloadsCell(std::optional<MonetizationFigures> summary, bool isComputing, QWidget *parent = nullptr);
    void setState(std::optional<MonetizationFigures> summary, bool isComputing);
    static MoneyCellContent contentFor(const std::optional<MonetizationFigures> &summary, bool isComputing);
};

} // namespace Velmora::Views
