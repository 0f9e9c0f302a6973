#pragma once

#include "SearchAds/ASAValues.h"

#include "Views/Kit/SheetButton.h"

class QFrame;
class QLineEdit;

namespace Velmora::SearchAds {
class ASACampaignStore;
}

namespace Velmora::Views {

// "New ad group" with its popover form: a name and a default bid, proposed as a paused ad group.
// The bid text is kept for the next opening; the name is emptied.
class NewAdGroupButton final : public SheetButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewAdGroupButton)

public:
    NewAdGroupButton(SearchAds::ASACampaignStore &store, const SearchAds::ASACampaign &campaign,
                     const QString &currency, QWidget *parent = nullptr);
    ~NewAdGroupButton() override;

    void setTarget(const SearchAds::ASACampaign &campaign, const QString &currency);
    QString currency() const { return m_currency; }
    static bool canReview(const QString &name, const QString &bidText, const QString &currency);

    void open();
    bool isShowing() const;
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *bidField() const { return m_bid; }
    QPushButton *reviewButton() const { return m_review; }
    void review();
    void cancel();

private:
    void refresh();

    SearchAds::ASACampaignStore &m_store;
    SearchAds::ASACampaign m_campaign;
    QString m_currency;
    QFrame *m_popover;
    QLineEdit *m_name;
    QLineEdit *m_bid;
    QPushButton *m_cancel;
    QPushButton *m_review;
};

} // namespace Velmora::Views
