#pragma once

#include "Views/SearchAds/SearchAdsReport.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace Velmora::Views {

// One totals card of the page: title in capitals, the value large, a caption.
class StatCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatCard)

public:
    explicit StatCard(QWidget *parent = nullptr);
    ~StatCard() override;
    void setCard(const SearchAdsReport::StatCardText &card);
    SearchAdsReport::StatCardText card() const { return m_card; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    SearchAdsReport::StatCardText m_card;
    QLabel *m_title;
    QLabel *m_value;
    QLabel *m_caption;
};

// One where-to-act card: icon and title, headline, caption and up to three lines, tinted.
class WhereToActCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WhereToActCard)

public:
    WhereToActCard(const SearchAdsReport::ActCard &card, QWidget *parent = nullptr);
    ~WhereToActCard() override;
    static QColor toneColour(SearchAdsReport::CardTone tone);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SearchAdsReport::ActCard m_card;
};

} // namespace Velmora::Views
