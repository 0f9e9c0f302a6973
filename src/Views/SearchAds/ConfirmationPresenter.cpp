/*
 * Keeps one confirmation sheet in step with the store's pending change. The store's signal,
 * activation and the end of a send all lead to sync(), which compares the pending change with
 * m_sheet and opens, updates or closes. The sheet's two callbacks go the other way, into send()
 * and cancelShown(), which act on the store.
 */
#include "Views/SearchAds/ConfirmationPresenter.h"

#include "SearchAds/ASACampaignStore.h"
#include "Views/SearchAds/ASAConfirmSheet.h"

#include <QWidget>

namespace Velmora::Views {

ConfirmationPresenter::ConfirmationPresenter(SearchAds::ASACampaignStore &store, QWidget *host)
    : QObject(host), m_store(store), m_host(host)
{
    connect(&m_store, &SearchAds::ASACampaignStore::pendingChanged, this, &ConfirmationPresenter::sync);
}

ConfirmationPresenter::~ConfirmationPresenter()
{
    if (m_sheet) {
        // Cut first, so that nothing the sheet emits while being deleted reaches this
        // half-destroyed presenter.
        m_sheet->disconnect(this);
        delete m_sheet.data();
    }
}

void ConfirmationPresenter::setActive(bool active)
{
    // Going inactive leaves an open sheet as it is, since sync() then returns at once; coming back
    // catches up.
    m_active = active;
    sync();
}

void ConfirmationPresenter::sync()
{
    if (!m_active)
        return;
    const std::optional<SearchAds::ASAChange> pending = m_store.pending();
    if (!pending) {
        if (m_sheet) {
            ASAConfirmSheet *sheet = m_sheet.data();
            // Cleared before accept() emits finished, so code run by that signal already sees no
            // sheet.
            m_sheet.clear();
            sheet->accept();
            sheet->deleteLater();
        }
        return;
    }
    if (m_sheet) {
        m_sheet->setInputs(*pending, m_store.isSending(), m_store.sendError());
        return;
    }
    auto *sheet = new ASAConfirmSheet(
        *pending, m_store.isSending(), m_store.sendError(),
        [this](QUuid id) {
            // Dropping the task doesn't stop it: a QCoro coroutine starts at once and runs on by
            // itself.
            QCoro::Task<> task = send(id);
            Q_UNUSED(task);
        },
        [this] { cancelShown(); }, m_host->window());
    m_sheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // A newer sheet may be up by now, and the old one's end must not clear it.
        if (m_sheet == sheet)
            m_sheet.clear();
        sheet->deleteLater();
    });
    sheet->open();
}

void ConfirmationPresenter::cancelShown()
{
    // Only the change on screen is discarded; one proposed meanwhile is shown instead.
    const std::optional<SearchAds::ASAChange> pending = m_store.pending();
    if (m_sheet && pending && pending->id == m_sheet->change().id)
        m_store.discardPending();
}

QCoro::Task<> ConfirmationPresenter::send(QUuid id)
{
    // The presenter may be destroyed during the await; after it, no member may be touched until
    // self is checked.
    QPointer<ConfirmationPresenter> self(this);
    SearchAds::ASACampaignStore &store = m_store;
    QCoro::Task<SearchAds::ASASendOutcome> sending = store.sendPending(id);
    co_await sending;
    if (!self)
        co_return;
    if (m_sheet)
        m_sheet->settle();
    sync();
}

} // namespace Velmora::Views
