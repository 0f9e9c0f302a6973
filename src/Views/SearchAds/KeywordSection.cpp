/*
 * Shows one ad group's keywords as the store holds them, with a button to add more. The
 * constructor, setTarget() and two store signals all end in refresh(), which reads the store again
 * and picks what to show. m_shown and m_built record what the rows were last built from, so
 * refresh() can run often without replacing them. Added terms take the other path: addKeywords()
 * only proposes a change, and the list follows once the store's keywords change.
 */
#include "Views/SearchAds/KeywordSection.h"

#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAChange.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/SearchAds/AddTermsButton.h"
#include "Views/SearchAds/AdsCommon.h"
#include "Views/SearchAds/KeywordRowASA.h"
#include "Views/SearchAds/ListBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Velmora::Views {

KeywordSection::KeywordSection(SearchAds::ASACampaignStore &store, const SearchAds::ASACampaign &campaign,
                               const SearchAds::ASAAdGroup &adGroup, QWidget *parent)
    : QWidget(parent), m_store(store), m_campaign(campaign), m_adGroup(adGroup)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    // Created empty because refresh() writes the title, which depends on the ad group.
    m_title = adsLabel(QString(), Typography::systemFont(14, QFont::DemiBold), Palette::primary(palette()), this);
    header->addWidget(m_title);
    header->addStretch(1);
    m_add = new AddTermsButton(tr("Add keywords"), tr("One per line. They start bidding as soon as Apple accepts them."),
                               tr("Add"), [this](const QStringList &terms, const QString &matchType) {
                                   addKeywords(terms, matchType);
                               },
                               this);
    header->addWidget(m_add);
    column->addLayout(header);
    m_list = new ListBox(this);
    column->addWidget(m_list);
    m_empty = adsLabel(tr("No keywords yet."), Typography::systemFont(11), Palette::secondary(palette()), this);
    column->addWidget(m_empty);
    m_reading = new LoadingStatusLabel(tr("Reading keywords…"), this);
    column->addWidget(m_reading);
    // The reading state needs its own signal, as it can change while the keywords stay the same.
    // Both signals must share one signature for this list to compile.
    for (auto signal : {&SearchAds::ASACampaignStore::keywordsChanged, &SearchAds::ASACampaignStore::readingChanged})
        connect(&m_store, signal, this, &KeywordSection::refresh);
    refresh();
}

KeywordSection::~KeywordSection() = default;

void KeywordSection::setTarget(const SearchAds::ASACampaign &campaign, const SearchAds::ASAAdGroup &adGroup)
{
    // Compared before m_adGroup is overwritten below.
    const bool another = adGroup.id != m_adGroup.id;
    m_campaign = campaign;
    m_adGroup = adGroup;
    // Forces new rows even if both groups' lists are equal, so a bid half typed for the old group
    // can't carry over. The same group with new values keeps its rows.
    if (another)
        m_built = false;
    refresh();
}

QList<KeywordRowASA *> KeywordSection::rows() const
{
    // Counts on the rows being direct children of m_list, the parent refresh() gives them.
    return m_list->findChildren<KeywordRowASA *>(QString(), Qt::FindDirectChildrenOnly);
}

QString KeywordSection::titleText() const
{
    return m_title->text();
}

bool KeywordSection::showsEmptyText() const
{
    // isHidden() reads the state set by refresh(), so the answer holds even while the whole
    // section is off screen.
    return !m_empty->isHidden();
}

bool KeywordSection::showsReading() const
{
    return !m_reading->isHidden();
}

void KeywordSection::addKeywords(const QStringList &terms, const QString &matchType)
{
    // The campaign is used only here, for its name, so setTarget() has to keep it current.
    m_store.propose(SearchAds::ASAChange::addKeywords(terms, matchType, std::nullopt, m_adGroup, m_campaign.name).change);
}

void KeywordSection::refresh()
{
    m_title->setText(tr("Keywords in ") + m_adGroup.name);
    const auto held = m_store.keywords();
    // A group the store doesn't hold also gives an empty list, so emptiness alone can't tell "no
    // keywords" from "not read yet"; the contains() test below does.
    const QList<SearchAds::ASAKeyword> keywords = held.value(m_adGroup.id);
    // A group already held doesn't count as reading, so its rows stay in view while it is read
    // again.
    const bool reading = !held.contains(m_adGroup.id)
                         && m_store.isReading(SearchAds::ASACampaignStore::Level::keywords, m_adGroup.id);
    // Rows are rebuilt only when the list itself changed, so a bid being typed survives.
    if (!m_built || keywords != m_shown) {
        m_list->clear();
        for (const SearchAds::ASAKeyword &keyword : keywords)
            m_list->rows()->addWidget(new KeywordRowASA(m_store, keyword, m_list));
        m_shown = keywords;
        m_built = true;
    }
    // Exactly one of the three shows. Keywords present means the group is held, so reading is
    // false and only the list is visible; an empty list shows either the reading text or the empty
    // text.
    m_list->setVisible(!keywords.isEmpty());
    m_empty->setVisible(keywords.isEmpty() && !reading);
    m_reading->setVisible(reading);
}

} // namespace Velmora::Views
