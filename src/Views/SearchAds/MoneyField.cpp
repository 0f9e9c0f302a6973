#include "Views/SearchAds/MoneyField.h"

#include "SearchAds/ASAMoney.h"
#include "Views/Chrome/SheetParts.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/SearchAds/AdsCommon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace Velmora::Views {

MoneyField::MoneyField(const QString &label, double value, const QString &currency,
                       std::function<void(double)> onCommit, QWidget *parent)
    : QWidget(parent), m_value(value), m_currency(currency), m_onCommit(std::move(onCommit)), m_field(new QLineEdit(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(adsLabel(label, Typography::systemFont(10), Palette::tertiary(palette()), this));
    m_field->setFont(Typography::monoFont(12));
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_field->setFixedWidth(58 + 12);
    m_field->setTextMargins(0, 0, 0, 0);
    m_field->setAccessibleName(label);
    m_field->installEventFilter(this);
    row->addWidget(m_field);
    // Typing, even the text handled last, is a new entry; Return is the user asking for it.
    connect(m_field, &QLineEdit::textEdited, this, [this] { m_handledText.reset(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        m_handledText.reset();
        commit();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    showValue();
}

MoneyField::~MoneyField() = default;

void MoneyField::showValue()
{
    m_field->setText(QString::asprintf("%.2f", m_value));
    m_handledText = m_field->text();
}

void MoneyField::setValue(double value)
{
    m_value = value;
    // What the user is typing stays; a text already handled gives way to the amount read back.
    const bool editing = m_field->hasFocus() && m_handledText != m_field->text();
    if (!editing)
        showValue();
}

QString MoneyField::text() const
{
    return m_field->text();
}

void MoneyField::setText(const QString &text)
{
    m_field->setText(text);
}

std::optional<double> MoneyField::parse(const QString &text)
{
    return readDecimal(trimSpacesAndTabs(text));
}

void MoneyField::commit()
{
    const QString typed = m_field->text();
    // Return then focus loss, or the focus loss when a sheet opens, hands the same text over
    // once only: a change cancelled in the sheet never comes back by itself.
    if (typed == m_handledText)
        return;
    const std::optional<double> amount = parse(typed);
    if (!amount || !SearchAds::isSpendableAmount(m_currency, *amount)) {
        showValue();
        return;
    }
    m_handledText = typed;
    if (std::abs(*amount - m_value) > 0.001 && m_onCommit)
        m_onCommit(*amount);
}

bool MoneyField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::FocusOut)
        commit();
    return QWidget::eventFilter(watched, event);
}

} // namespace Velmora::Views
