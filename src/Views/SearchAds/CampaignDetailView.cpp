/*
 * Builds the scrolling page of one campaign once, then keeps it current by rewriting the same
 * widgets. The constructor lays out every section and connects four store signals to refresh(),
 * which copies the store's values into labels, slots and visibility flags. Edits run the other
 * way: a handler turns the input into an ASAChange and hands it to propose(), changing nothing on
 * the page itself. The chosen ad group is decided outside: a pressed row emits adGroupChosen, and
 * the owner answers through setSelectedAdGroup(), which also creates or removes the keyword
 * section.
 */
#include "Views/SearchAds/CampaignDetailView.h"

#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAChange.h"
#include "SearchAds/ASAMoney.h"
#include "Views/Kit/Format.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/SheetButton.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"
#include "Views/SearchAds/AdGroupRow.h"
#include "Views/SearchAds/AddTermsButton.h"
#include "Views/SearchAds/AdsCommon.h"
#include "Views/SearchAds/FlowTagList.h"
#include "Views/SearchAds/KeywordSection.h"
#include "Views/SearchAds/ListBox.h"
#include "Views/SearchAds/MoneyField.h"
#include "Views/SearchAds/NewAdGroupButton.h"
#include "Views/SearchAds/StatusPill.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace Velmora::Views {

using SearchAds::ASAChange;

namespace {

// The backdrop of the figures. Qt paints child widgets after their parent, so the labels placed in
// this widget's layout appear on top of the rounded box.
class FiguresStrip final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Palette::withOpacity(Palette::primary(palette()), 0.03));
        painter.setPen(QPen(Palette::subtleFill(palette()), 1));
        // The half-pixel inset centres the 1-wide outline on whole pixels and keeps it inside the
        // widget: a 100 by 50 strip is outlined from 0.5 to 99.5 and from 0.5 to 49.5. Without it
        // half the line would be cut off at the edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

// Holds the read's task in its own coroutine frame until the read ends, so the caller need not
// wait. The id is copied into that frame, but the store is only referenced and has to outlive the
// read.
QCoro::Task<> loadKeywordsOf(SearchAds::ASACampaignStore &store, qint64 adGroupId)
{
    auto keywords = store.loadKeywords(adGroupId);
    co_await keywords;
}

} // namespace

// The campaign is copied, while the store is kept by reference and must outlive the view. The
// widget pointers get their values only in this body, so refresh() may run no earlier than its
// end, once all the widgets it touches exist.
CampaignDetailView::CampaignDetailView(SearchAds::ASACampaignStore &store, const SearchAds::ASACampaign &campaign,
                                       QWidget *parent)
    : QScrollArea(parent), m_store(store), m_campaign(campaign), m_content(new QWidget(this))
{
    setObjectName(QStringLiteral("campaignDetail"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // setWidget() turns on background filling for the content, and this role decides that the fill
    // is the Base colour instead of the window colour.
    m_content->setBackgroundRole(QPalette::Base);
    const QPalette pal = palette();
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(18);

    // Header.
    auto *header = new QVBoxLayout;
    header->setSpacing(10);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    m_name = adsLabel(QString(), Typography::systemFont(17, QFont::Bold), Palette::primary(pal), m_content);
    titleRow->addWidget(m_name);
    m_pill = new StatusPill(QString(), m_content);
    titleRow->addWidget(m_pill);
    titleRow->addStretch(1);
    // An empty place between the stretch and the status button. refresh() puts the daily cap field
    // here or removes it, so the field keeps its position however often it comes and goes.
    m_capSlot = new QVBoxLayout;
    m_capSlot->setContentsMargins(0, 0, 0, 0);
    titleRow->addLayout(m_capSlot);
    m_status = new SheetButton(QString(), SheetButton::Look::bordered, PaletteRole::accent, m_content);
    // An auto-default button answers Return inside a dialog. Turning that off keeps Return from
    // proposing a pause or resume.
    m_status->setAutoDefault(false);
    connect(m_status, &QPushButton::clicked, this, &CampaignDetailView::toggleStatus);
    titleRow->addWidget(m_status);
    m_more = new QToolButton(m_content);
    m_more->setAutoRaise(true);
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setAccessibleName(tr("More"));
    m_more->setIcon(QIcon(QPixmap::fromImage(Symbols::image(QStringLiteral("ellipsis.circle"), 15, Palette::secondary(pal), 2.0))));
    auto *menu = new QMenu(m_more);
    connect(menu->addAction(tr("Delete Campaign")), &QAction::triggered, this, &CampaignDetailView::deleteCampaign);
    m_more->setMenu(menu);
    titleRow->addWidget(m_more);
    header->addLayout(titleRow);
    m_subtitle = adsLabel(QString(), Typography::systemFont(11), Palette::secondary(pal), m_content);
    header->addWidget(m_subtitle);
    m_figures = new FiguresStrip(m_content);
    auto *strip = new QHBoxLayout(m_figures);
    strip->setContentsMargins(0, 10, 0, 10);
    strip->setSpacing(0);
    // Each cell matches the entry of figures() with the same index, so a sixth figure needs a
    // sixth cell here. Both labels start empty and are filled by refresh().
    for (int i = 0; i < 5; ++i) {
        auto *cell = new QVBoxLayout;
        cell->setSpacing(2);
        QLabel *value = adsLabel(QString(), Typography::systemFont(13, QFont::DemiBold), Palette::primary(pal), m_figures);
        QLabel *title = adsLabel(QString(), Typography::systemFont(9.5), Palette::secondary(pal), m_figures);
        // refresh() finds the titles by this name, while the values are kept in m_figureValues.
        // Both follow creation order, which is what pairs a value with its title.
        title->setObjectName(QStringLiteral("figureTitle"));
        cell->addWidget(value, 0, Qt::AlignHCenter);
        cell->addWidget(title, 0, Qt::AlignHCenter);
        strip->addLayout(cell, 1);
        m_figureValues.append(value);
    }
    header->addWidget(m_figures);
    column->addLayout(header);

    // Ad groups.
    auto *groups = new QVBoxLayout;
    groups->setSpacing(8);
    auto *groupsHeader = new QHBoxLayout;
    groupsHeader->setSpacing(8);
    groupsHeader->addWidget(adsLabel(tr("Ad Groups"), Typography::systemFont(14, QFont::DemiBold), Palette::primary(pal),
                                     m_content));
    groupsHeader->addStretch(1);
    // The campaign's currency is only a starting value: refresh() sets the target again with the
    // currency from newAdGroupCurrency().
    m_newAdGroup = new NewAdGroupButton(m_store, m_campaign, m_campaign.currency, m_content);
    groupsHeader->addWidget(m_newAdGroup);
    groups->addLayout(groupsHeader);
    m_groups = new ListBox(m_content);
    groups->addWidget(m_groups);
    // The list, this sentence and the reading label below share one place in the section.
    // refresh() shows exactly one of the three.
    m_noGroups = adsLabel(tr("No ad groups in this campaign. Keywords live inside one, so create it first."),
                          Typography::systemFont(11), Palette::secondary(pal), m_content);
    groups->addWidget(m_noGroups);
    m_readingGroups = new LoadingStatusLabel(tr("Reading ad groups…"), m_content);
    groups->addWidget(m_readingGroups);
    column->addLayout(groups);

    // Stays empty until an ad group is chosen. setSelectedAdGroup() adds the keyword section here,
    // which fixes its place between the ad groups and the excluded terms.
    m_keywordSlot = new QVBoxLayout;
    m_keywordSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_keywordSlot);

    // Excluded terms.
    auto *excluded = new QVBoxLayout;
    excluded->setSpacing(8);
    auto *excludedHeader = new QHBoxLayout;
    excludedHeader->setSpacing(8);
    excludedHeader->addWidget(adsLabel(tr("Excluded Terms"), Typography::systemFont(14, QFont::DemiBold),
                                       Palette::primary(pal), m_content));
    excludedHeader->addStretch(1);
    m_exclude = new AddTermsButton(tr("Exclude terms"),
                                   tr("One term per line. These stop matching, so this can only lower spend."),
                                   tr("Exclude"), [this](const QStringList &terms, const QString &matchType) {
                                       excludeTerms(terms, matchType);
                                   },
                                   m_content);
    excludedHeader->addWidget(m_exclude);
    excluded->addLayout(excludedHeader);
    m_excluded = new FlowTagList({}, m_content);
    excluded->addWidget(m_excluded);
    m_noExcluded = adsLabel(tr("Nothing excluded. Terms you never want to pay for go here."), Typography::systemFont(11),
                            Palette::secondary(pal), m_content);
    excluded->addWidget(m_noExcluded);
    m_readingExcluded = new LoadingStatusLabel(tr("Reading excluded terms…"), m_content);
    excluded->addWidget(m_readingExcluded);
    column->addLayout(excluded);
    // Takes up spare height, so on a tall window the sections stay together at the top.
    column->addStretch(1);
    // Handed over only after its layout is in place, because QScrollArea does not show a widget
    // that receives its layout later.
    setWidget(m_content);

    // The four signals share one type, which is what lets them stand in one list. Whichever fires,
    // the whole page is brought up to date, so refresh() has to bear being called often and with
    // nothing changed.
    for (auto signal : {&SearchAds::ASACampaignStore::adGroupsChanged, &SearchAds::ASACampaignStore::negativesChanged,
                        &SearchAds::ASACampaignStore::performanceChanged, &SearchAds::ASACampaignStore::readingChanged})
        connect(&m_store, signal, this, &CampaignDetailView::refresh);
    refresh();
}

CampaignDetailView::~CampaignDetailView() = default;

QString CampaignDetailView::subtitle(const SearchAds::ASACampaign &campaign, qsizetype adGroupCount)
{
    return campaign.countriesOrRegions.join(QStringLiteral(", ")).toUpper() + QStringLiteral("  \u00b7  ")
           + inflect(adGroupCount, tr("ad group"), tr("ad groups"));
}

// The order of the entries is the order of the cells on screen. Cost per install is spend divided
// by installs: 12.50 over 5 installs gives 2.50. With no installs there is nothing to divide by,
// and a dash takes its place.
QList<std::pair<QString, QString>> CampaignDetailView::figures(const SearchAds::ASACampaign &campaign,
                                                               const SearchAds::ASACampaignPerf &perf)
{
    return {
        {SearchAds::currencyAmountText(campaign.currency, perf.spend), tr("Spend")},
        {formatGroupedCount(perf.impressions), tr("Impressions")},
        {formatGroupedCount(perf.taps), tr("Taps")},
        {formatGroupedCount(perf.installs), tr("Installs")},
        {perf.installs > 0 ? SearchAds::currencyAmountText(campaign.currency, perf.spend / double(perf.installs))
                           : QStringLiteral("\u2013"),
         tr("Cost / install")},
    };
}

QString CampaignDetailView::newAdGroupCurrency() const
{
    // value() gives an empty list both for a campaign whose groups are not held and for one that
    // has none, so both cases fall back to the campaign's currency.
    const QList<SearchAds::ASAAdGroup> groups = m_store.adGroups().value(m_campaign.id);
    return groups.isEmpty() ? m_campaign.currency : groups.first().currency;
}

// The campaign may be a newer copy of the same one or a different one; refresh() tells them apart
// by id. The chosen ad group is left as it was, so a caller that switches campaigns must follow up
// with setSelectedAdGroup().
void CampaignDetailView::setCampaign(const SearchAds::ASACampaign &campaign)
{
    m_campaign = campaign;
    refresh();
}

// The choice is stored as well as shown, because refresh() needs it when it rebuilds the rows.
// Rows are matched by id, not by whole value, so a newer copy of a group with a different bid
// still marks its row.
void CampaignDetailView::setSelectedAdGroup(const std::optional<SearchAds::ASAAdGroup> &group)
{
    m_selectedAdGroup = group;
    for (AdGroupRow *row : adGroupRows())
        row->setSelected(group && row->group().id == group->id);
    if (!group) {
        // The QPointer turns null when the section is destroyed, so a later choice builds a new
        // one. If there was no section, the delete does nothing.
        delete m_keywords.data();
        return;
    }
    if (!m_keywords) {
        m_keywords = new KeywordSection(m_store, m_campaign, *group, m_content);
        m_keywordSlot->addWidget(m_keywords);
    } else {
        // The existing section is pointed at the new group instead of being replaced, so the slot
        // holds one section at a time.
        m_keywords->setTarget(m_campaign, *group);
    }
}

// The signal goes out first: an owner connected directly has already called setSelectedAdGroup()
// when emit returns, so the section is on the page before its keywords are read. Dropping the task
// afterwards does not stop the read.
void CampaignDetailView::chooseAdGroup(const SearchAds::ASAAdGroup &group)
{
    emit adGroupChosen(group);
    QCoro::Task<> task = loadKeywordsOf(m_store, group.id);
    Q_UNUSED(task);
}

// Passes the new cap next to the current budget and leaves the status empty, so the proposal is
// about the cap alone. The page keeps the old campaign until setCampaign() brings another.
void CampaignDetailView::commitDailyCap(double cap)
{
    m_store.propose(
        ASAChange::updateCampaign(m_campaign, m_campaign.currency, cap, m_campaign.dailyBudget, std::nullopt).change);
}

void CampaignDetailView::toggleStatus()
{
    const QString status = toggledStatus(m_campaign.status);
    // When toggling gives back the same status there is nothing to change, and no proposal is
    // made.
    if (status == m_campaign.status)
        return;
    m_store.propose(ASAChange::updateCampaign(m_campaign, m_campaign.currency, std::nullopt, std::nullopt, status).change);
}

// Only proposes the deletion. The page stays as it is, and taking it off the screen is left to its
// owner.
void CampaignDetailView::deleteCampaign()
{
    m_store.propose(ASAChange::deleteCampaign(m_campaign));
}

// The target is the campaign's id and name with no ad group, so the terms are excluded for the
// campaign as a whole, whichever ad group is chosen.
void CampaignDetailView::excludeTerms(const QStringList &terms, const QString &matchType)
{
    m_store.propose(ASAChange::addNegativeKeywords(terms, matchType, m_campaign.id, m_campaign.name).change);
}

QString CampaignDetailView::subtitleText() const
{
    return m_subtitle->text();
}

QList<AdGroupRow *> CampaignDetailView::adGroupRows() const
{
    // Rows are created as children of the list box, so the widget tree itself serves as the list
    // of rows and no second list has to be kept in step.
    return m_groups->findChildren<AdGroupRow *>(QString(), Qt::FindDirectChildrenOnly);
}

bool CampaignDetailView::showsAdGroupsReading() const
{
    // isHidden() reports what refresh() decided for the label itself. isVisible() would also be
    // false whenever the page or one of its parents is not on screen.
    return !m_readingGroups->isHidden();
}

bool CampaignDetailView::showsExcludedReading() const
{
    return !m_readingExcluded->isHidden();
}

bool CampaignDetailView::showsFigures() const
{
    return !m_figures->isHidden();
}

// Reads the labels as they stand. While the strip is hidden these are the last values shown, or
// empty texts if there were none yet.
QStringList CampaignDetailView::figureValues() const
{
    QStringList values;
    for (const QLabel *label : m_figureValues)
        values.append(label->text());
    return values;
}

// Brings every section in line with m_campaign and the store. It starts no reads and proposes
// nothing. Parts that are costly or hold user input are rebuilt only when their data differs; the
// rest is simply overwritten.
void CampaignDetailView::refresh()
{
    m_name->setText(m_campaign.name);
    setAccessibleName(m_campaign.name);
    m_pill->setStatus(m_campaign.status);
    m_status->setText(toggleTitle(m_campaign.status, tr("campaign")));
    if (m_campaign.dailyBudget) {
        if (!m_cap) {
            m_cap = new MoneyField(tr("daily cap"), *m_campaign.dailyBudget, m_campaign.currency,
                                   [this](double cap) { commitDailyCap(cap); }, m_content);
            m_capSlot->addWidget(m_cap);
        }
        m_cap->setValue(*m_campaign.dailyBudget);
    } else {
        // A campaign without a daily budget gets no cap field. The pointer becomes null here, so a
        // budget that appears later leads to a new field.
        delete m_cap.data();
    }

    using Level = SearchAds::ASACampaignStore::Level;
    // A missing key means the groups are not held, while a present key with an empty list means
    // the campaign has none. Only the first case can count as reading, so groups that are held
    // stay on screen during a new read.
    const auto heldGroups = m_store.adGroups();
    const QList<SearchAds::ASAAdGroup> groups = heldGroups.value(m_campaign.id);
    const bool groupsHeld = heldGroups.contains(m_campaign.id);
    const bool readingGroups = !groupsHeld && m_store.isReading(Level::adGroups, m_campaign.id);
    if (groupsHeld)
        m_lastGroupCount = std::pair(m_campaign.id, groups.size());
    // If three groups were held and the store drops them to read again, the list is empty for a
    // while, yet the subtitle still says 3 and not 0. The stored id keeps one campaign's count
    // from showing under another.
    const bool keepsCount = readingGroups && m_lastGroupCount && m_lastGroupCount->first == m_campaign.id;
    m_subtitle->setText(subtitle(m_campaign, keepsCount ? m_lastGroupCount->second : groups.size()));

    const auto performance = m_store.performance();
    // The iterator points into the local copy taken above, which therefore has to live as long as
    // perf is used. No entry means no figures are known, and the strip is hidden instead of
    // showing zeros.
    const auto perf = performance.constFind(m_campaign.id);
    m_figures->setVisible(perf != performance.constEnd());
    if (perf != performance.constEnd()) {
        const auto cells = figures(m_campaign, *perf);
        const QList<QLabel *> titles = m_figures->findChildren<QLabel *>(QStringLiteral("figureTitle"));
        // Stops at the shorter of the two lists, so a mismatch between figures and cells leaves
        // labels unfilled instead of reading past the end.
        for (int i = 0; i < cells.size() && i < m_figureValues.size(); ++i) {
            m_figureValues.at(i)->setText(cells.at(i).first);
            if (i < titles.size())
                titles.at(i)->setText(cells.at(i).second);
        }
    }

    // Rows are rebuilt only when the groups themselves changed, so a bid being typed survives.
    if (m_shownGroupsOf != m_campaign.id || m_shownGroups != groups) {
        // Both remembered values start empty, so the first refresh always gets here. The id is
        // compared as well because two campaigns can hold equal lists, for instance two empty
        // ones.
        m_groups->clear();
        for (const SearchAds::ASAAdGroup &group : groups) {
            const bool selected = m_selectedAdGroup && m_selectedAdGroup->id == group.id;
            // The handler keeps its own copy of the group, since the list being looped over is
            // gone by the time the row is pressed.
            auto *row = new AdGroupRow(m_store, group, selected, [this, group] { chooseAdGroup(group); }, m_groups);
            m_groups->rows()->addWidget(row);
        }
        m_shownGroups = groups;
        m_shownGroupsOf = m_campaign.id;
    }
    m_groups->setVisible(!groups.isEmpty());
    m_noGroups->setVisible(groups.isEmpty() && !readingGroups);
    m_readingGroups->setVisible(readingGroups);
    // Runs on every refresh, because the currency may change once the first ad group is known.
    m_newAdGroup->setTarget(m_campaign, newAdGroupCurrency());

    const auto heldNegatives = m_store.negatives();
    const QList<SearchAds::ASANegativeKeyword> negatives = heldNegatives.value(m_campaign.id);
    // The same rule as for ad groups: terms already held stay visible while they are read again,
    // and the reading label is for a campaign with none held.
    const bool readingExcluded =
        !heldNegatives.contains(m_campaign.id) && m_store.isReading(Level::negatives, m_campaign.id);
    QStringList texts;
    for (const SearchAds::ASANegativeKeyword &negative : negatives)
        texts.append(negative.text);
    // Compared first, so a refresh caused by something else, such as new figures, leaves the
    // existing tags alone.
    if (texts != m_excluded->items())
        m_excluded->setItems(texts);
    m_excluded->setVisible(!texts.isEmpty());
    m_noExcluded->setVisible(texts.isEmpty() && !readingExcluded);
    m_readingExcluded->setVisible(readingExcluded);
    // Passes a changed campaign on to the open section. Both conditions matter: the section exists
    // only after a choice, and the target needs a group.
    if (m_keywords && m_selectedAdGroup)
        m_keywords->setTarget(m_campaign, *m_selectedAdGroup);
}

} // namespace Velmora::Views
