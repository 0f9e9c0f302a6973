#pragma once

#include <QScrollArea>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace Velmora::Views {

class SettingsLabel;

// One section of a settings form: a header, a rounded card holding the rows (hairlines between
// them) and a short footer in the caption font and the secondary colour.
class SettingsSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsSection)

public:
    explicit SettingsSection(const QString &header, QWidget *parent = nullptr);

    // Adds a row spanning the card's width.
    QWidget *addRow(QWidget *row);
    // Adds a row with the label at the leading end and the control at the trailing end.
    QWidget *addLabeledRow(const QString &label, QWidget *control);
    void setHeader(const QString &header);
    // An empty footer hides it.
    void setFooter(const QString &footer);

    SettingsLabel *headerLabel() const { return m_header; }
    SettingsLabel *footerLabel() const { return m_footer; }
    QWidget *card() const { return m_card; }

private:
    SettingsLabel *m_header;
    QWidget *m_card;
    QVBoxLayout *m_rows;
    SettingsLabel *m_footer;
};

// A settings tab's form in the grouped style: its sections one under another, scrolling when they
// do not fit.
class SettingsForm final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsForm)

public:
    explicit SettingsForm(QWidget *parent = nullptr);

    // Appends a section (an empty header shows none).
    SettingsSection *addSection(const QString &header);
    QWidget *content() const { return m_content; }

private:
    QWidget *m_content;
    QVBoxLayout *m_sections;
};

} // namespace Velmora::Views
