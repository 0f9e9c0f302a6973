/*
 * Takes the text pasted into an editor and shows the three ids read from it. It parses nothing
 * itself: each edit emits pastedTextEdited, and the result comes back through setParsed, which
 * switches between the id rows and the hint. The rows are built once and then only refilled,
 * matched to the ids by position.
 */
#include "Views/Settings/ASAIdStep.h"

#include "Views/Kit/Typography.h"
#include "Views/Settings/ASAWizardParts.h"
#include "Views/Settings/SettingsLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

constexpr int valueWidth = 360;

} // namespace

ASAIdStep::ASAIdStep(QWidget *parent)
    : QWidget(parent)
    , m_editor(new ASATrackEditor(11, 6, this))
    , m_rows(new QWidget(this))
    , m_hint(new SettingsLabel(hintText, 11, QFont::Normal, PaletteRole::poor, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_editor->setFixedHeight(110);
    m_editor->setAccessibleName(QStringLiteral("Ids from Apple's API page"));
    column->addWidget(m_editor);

    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(5);
    // This order must match the list built in setParsed, since the labels and ids are paired by
    // index alone.
    for (const QString &label : {QStringLiteral("Client ID"), QStringLiteral("Team ID"), QStringLiteral("Key ID")}) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new SettingsSymbol(QStringLiteral("checkmark.circle.fill"), 11, PaletteRole::good, m_rows));
        auto *name = new SettingsLabel(label, 11, QFont::DemiBold, PaletteRole::primary, m_rows);
        name->setFixedWidth(labelWidth);
        row->addWidget(name);
        auto *value = new SettingsLabel(QString(), 11, QFont::Normal, PaletteRole::secondary, m_rows);
        value->setFont(Typography::monoFont(11));
        row->addWidget(value, 1);
        m_values.append(value);
        rows->addLayout(row);
    }
    column->addWidget(m_rows);
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    column->addStretch(1);
    // Needs m_values filled and the editor in place; with no text yet, it hides both the rows and
    // the hint.
    setParsed(std::nullopt);

    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { emit pastedTextEdited(pastedText()); });
}

QString ASAIdStep::pastedText() const
{
    return m_editor->toPlainText();
}

void ASAIdStep::setParsed(const std::optional<SearchAds::ParsedCredentials> &parsed)
{
    m_rows->setVisible(parsed.has_value());
    // Reads the editor as it is now, so an empty editor shows no hint even though nothing was
    // parsed.
    m_hint->setVisible(!parsed && !pastedText().isEmpty());
    m_fullValues = parsed ? QStringList{parsed->clientId, parsed->teamId, parsed->keyId} : QStringList{};
    // Without a result, value(i) gives an empty string for each row, which clears the old ids and
    // tooltips.
    for (int i = 0; i < m_values.size(); ++i) {
        const QString value = m_fullValues.value(i);
        // One line, shortened in the middle.
        m_values.at(i)->setSourceText(QFontMetrics(m_values.at(i)->font()).elidedText(value, Qt::ElideMiddle, valueWidth));
        m_values.at(i)->setToolTip(value);
    }
}

QString ASAIdStep::shownValue(int row) const
{
    // QList::value gives a null pointer for a row out of range, so such a row yields an empty
    // string.
    return m_values.value(row) ? m_values.at(row)->sourceText() : QString();
}

} // namespace Velmora::Views
