/*
 * Builds a modal sheet whose two routes, the typed name and a picked chip, both end in the store's
 * addTag for the keywords still alive and then close the sheet. Edits to the field only switch the
 * add button on or off. Store signals rebuild the chips through refreshTags, which compares the
 * tags with those last shown, so a signal that changes nothing leaves the chips alone.
 */
#include "Views/Keywords/TagSheet.h"

#include "Model/Keyword.h"
#include "Store/AppStore.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Keywords/TagSheetFlowTags.h"
#include "Views/Kit/SheetFrame.h"
#include "Views/Kit/Typography.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Velmora::Views {

NewTagSheet::NewTagSheet(Store::Workspace &workspace, const QList<Model::Keyword *> &keywords, QWidget *parent)
    : QDialog(parent), m_store(workspace.store)
{
    // Held as QPointer from here on, so a keyword deleted while the sheet is open turns null
    // instead of dangling.
    for (Model::Keyword *keyword : keywords)
        m_keywords.append(keyword);

    setWindowTitle(tr("Add Tag"));
    setWindowModality(Qt::WindowModal);
    makeSheet(this);
    setFixedSize(sheetWidth, sheetHeight);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(14);
    layout->addWidget(new ThemedLabel(tr("Add Tag"), 15, QFont::Bold, PaletteRole::primary, this));
    m_subtitle = new ThemedLabel(subtitleText(keywords.size()), 12, QFont::Normal, PaletteRole::secondary, this);
    layout->addWidget(m_subtitle);

    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(tr("Tag name"));
    m_field->setAccessibleName(tr("Tag name"));
    m_field->setFont(Typography::systemFont(13));
    layout->addWidget(m_field);

    // The caption and the chips share one host so the stack's spacing sits between them as designed.
    m_tagsHost = new QWidget(this);
    auto *tagsLayout = new QVBoxLayout(m_tagsHost);
    tagsLayout->setContentsMargins(0, 0, 0, 0);
    tagsLayout->setSpacing(14);
    m_caption = new ThemedLabel(tr("Existing tags"), 11, QFont::Medium, PaletteRole::secondary, m_tagsHost);
    tagsLayout->addWidget(m_caption);
    layout->addWidget(m_tagsHost);
    // The sheet has a fixed size, so this stretch takes the spare height and keeps the buttons at
    // the bottom, also when the tags are hidden.
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = new SheetButton(tr("Cancel"), SheetButton::Look::bordered, PaletteRole::accent, this);
    // Without this, Cancel would become the default button when focused and take the Enter key
    // from the add button.
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancelButton);
    m_addButton = new SheetButton(tr("Add Tag"), SheetButton::Look::prominent, PaletteRole::accent, this);
    m_addButton->setDefault(true);
    connect(m_addButton, &QPushButton::clicked, this, &NewTagSheet::apply);
    buttons->addWidget(m_addButton);
    layout->addLayout(buttons);

    connect(m_field, &QLineEdit::textChanged, this, &NewTagSheet::refreshButtons);
    connect(&m_store, &Store::AppStore::visibleKeywordsChanged, this, &NewTagSheet::refreshTags);
    connect(&m_store, &Store::AppStore::keywordsRevisionChanged, this, &NewTagSheet::refreshTags);
    connect(&m_store, &Store::AppStore::selectedAppChanged, this, &NewTagSheet::refreshTags);
    connect(&m_store, &Store::AppStore::selectedCountryChanged, this, &NewTagSheet::refreshTags);
    refreshTags();
    refreshButtons();
    m_field->setFocus(Qt::OtherFocusReason);
}

QString NewTagSheet::subtitleText(qsizetype count)
{
    return tr("Apply a tag to %1 keyword%2.").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString NewTagSheet::trimmedName(const QString &name)
{
    // QString::trimmed() would strip line breaks as well, so the ends are walked by hand. For two
    // spaces, "ios" and a tab, begin stops at 2 and end at 5, and mid(2, 3) gives "ios". A name of
    // blanks alone moves begin up to end and gives an empty string.
    const auto horizontal = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && horizontal(name.at(begin)))
        ++begin;
    while (end > begin && horizontal(name.at(end - 1)))
        --end;
    return name.mid(begin, end - begin);
}

QString NewTagSheet::name() const
{
    return m_field->text();
}

void NewTagSheet::setName(const QString &name)
{
    m_field->setText(name);
}

QList<Model::Keyword *> NewTagSheet::liveKeywords() const
{
    QList<Model::Keyword *> keywords;
    for (const QPointer<Model::Keyword> &keyword : m_keywords) {
        if (keyword)
            keywords.append(keyword.data());
    }
    return keywords;
}

void NewTagSheet::apply()
{
    // Checked here as well as in refreshButtons, because this method is public and can be called
    // while the button is disabled.
    const QString tag = trimmedName(name());
    if (tag.isEmpty())
        return;
    m_store.addTag(tag, liveKeywords());
    accept();
}

void NewTagSheet::pick(const QString &tag)
{
    m_store.addTag(tag, liveKeywords());
    accept();
}

void NewTagSheet::refreshButtons()
{
    m_addButton->setEnabled(!trimmedName(name()).isEmpty());
}

void NewTagSheet::refreshTags()
{
    const QStringList tags = m_store.availableTags();
    // The test of m_flow matters on the first call: with no tags in use, the list equals the still
    // empty m_shownTags, and returning here would leave the caption visible above nothing.
    if (m_flow && tags == m_shownTags)
        return;
    m_shownTags = tags;
    // Deleted later: the old chips may be in the middle of delivering the click that changed the tags.
    if (m_flow) {
        // Hidden at once, since the old chips would otherwise stay on screen beside the new ones
        // until the event loop deletes them.
        m_flow->hide();
        m_flow->deleteLater();
    }
    m_flow = nullptr;
    if (!tags.isEmpty()) {
        m_flow = new FlowTags(tags, [this](const QString &tag) { pick(tag); }, m_tagsHost);
        const QMargins margins = layout()->contentsMargins();
        // The width inside the margins is 380 - 18 - 18 = 344. It is passed in because the new
        // widget has not been sized by the layout yet.
        m_flow->layoutForWidth(sheetWidth - margins.left() - margins.right());
        m_tagsHost->layout()->addWidget(m_flow);
    }
    m_tagsHost->setVisible(!tags.isEmpty());
}

} // namespace Velmora::Views
