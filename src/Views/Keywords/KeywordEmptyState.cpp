/*
 * Shows a centred column that swaps between two states: a magnifying glass with search advice, or
 * a growth mark with a button for adding keywords. The constructor builds the widgets of both
 * states once, with empty texts. setHasSearch then picks the state by showing one set, hiding the
 * other and filling in the title and body, so switching later creates no widgets.
 */
#include "Views/Keywords/KeywordEmptyState.h"

#include "Views/Chrome/PillButton.h"
#include "Views/Kit/GrowthMark.h"
#include "Views/Kit/StateLabels.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Velmora::Views {

// m_hasSearch starts as the opposite of the argument on purpose. The setHasSearch call at the end
// would otherwise meet its own "nothing changed" check and return, leaving the texts empty and
// both symbols showing.
KeywordEmptyState::KeywordEmptyState(bool hasSearch, std::function<void()> onAddKeywords, QWidget *parent)
    : QWidget(parent), m_hasSearch(!hasSearch)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(14);
    column->addStretch(1);
    m_searchSymbol = symbolLabel(QStringLiteral("text.magnifyingglass"), 38, this);
    column->addWidget(m_searchSymbol, 0, Qt::AlignHCenter);
    m_mark = new GrowthMark(0.16, 132, true, this);
    column->addWidget(m_mark, 0, Qt::AlignHCenter);
    m_title = titleLabel(QString(), this);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    m_body = bodyLabel(QString(), 340, this);
    column->addWidget(m_body, 0, Qt::AlignHCenter);
    // The pill sits 2 points lower than the stack's spacing alone would put it.
    m_gap = new QWidget(this);
    // The pill sits inside m_gap, so hiding m_gap removes the button and its extra 2 points
    // together.
    auto *pillBox = new QVBoxLayout(m_gap);
    pillBox->setContentsMargins(0, 2, 0, 0);
    m_add = new PillButton(tr("Add Keywords"), QStringLiteral("plus"), PaletteRole::accent, false,
                           std::move(onAddKeywords), m_gap);
    pillBox->addWidget(m_add);
    column->addWidget(m_gap, 0, Qt::AlignHCenter);
    column->addStretch(1);
    setHasSearch(hasSearch);
}

QString KeywordEmptyState::titleText(bool hasSearch)
{
    return hasSearch ? tr("No matching keywords") : tr("Nothing planted yet");
}

QString KeywordEmptyState::bodyText(bool hasSearch)
{
    return hasSearch ? tr("Try a different search, or clear it to see all tracked keywords.")
                     : tr("Add the terms you want to grow on, and this fills with live demand, difficulty and your "
                          "position.");
}

void KeywordEmptyState::setHasSearch(bool hasSearch)
{
    if (hasSearch == m_hasSearch)
        return;
    m_hasSearch = hasSearch;
    m_searchSymbol->setVisible(hasSearch);
    m_mark->setVisible(!hasSearch);
    m_title->setText(titleText(hasSearch));
    setBodyText(m_body, bodyText(hasSearch));
    m_gap->setVisible(!hasSearch);
}

} // namespace Velmora::Views
