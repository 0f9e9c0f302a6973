#pragma once

#include "Views/SearchAds/ASAConfirmSheet.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUuid>

class QWidget;

namespace Velmora::SearchAds {
class ASACampaignStore;
}

namespace Velmora::Views {

class ASAConfirmSheet;

// Shows the campaign store's pending change, whoever proposed it, in the confirmation sheet while
// its screen is on show: the sheet follows the pending change by id (a newer proposal replaces the
// one shown), closes when it is sent or discarded elsewhere, and stays with the store's text when
// a send fails. Cancel, Escape or closing the window discards the change shown.
class ConfirmationPresenter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConfirmationPresenter)

public:
    ConfirmationPresenter(SearchAds::ASACampaignStore &store, QWidget *host);
    ~ConfirmationPresenter() override;

    // The screen came on or went off screen.
    void setActive(bool active);
    ASAConfirmSheet *sheet() const { return m_sheet.data(); }

private:
    void sync();
    void cancelShown();
    QCoro::Task<> send(QUuid id);

    SearchAds::ASACampaignStore &m_store;
    QWidget *m_host;
    bool m_active = false;
    QPointer<ASAConfirmSheet> m_sheet;
};

} // namespace Velmora::Views
