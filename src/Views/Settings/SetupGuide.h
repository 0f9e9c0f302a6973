#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace Velmora::Views {

class SettingsLabel;
class SettingsSymbol;

// One numbered step of a set-up guide: a badge with the number, the sentence (inline Markdown:
// bold, code, links that open in the browser) and, when given, a snippet shown as it stands.
class SetupStep final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SetupStep)

public:
    static constexpr int badgeSide = 18;

    SetupStep(int number, const QString &text, const std::optional<QString> &code = std::nullopt,
              QWidget *parent = nullptr);

    int number() const { return m_number; }
    QWidget *badge() const { return m_badge; }
    SettingsLabel *textLabel() const { return m_text; }
    // The snippet's box; null for a step without one.
    QLabel *codeLabel() const { return m_code; }

private:
    int m_number;
    QWidget *m_badge;
    SettingsLabel *m_text;
    QLabel *m_code = nullptr;
};

// A collapsible guide: a title with a numbered-list symbol that opens and closes the steps under
// it. It opens as the caller asks when first shown and then follows only the user's clicks.
class SetupGuide final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SetupGuide)

public:
    SetupGuide(const QString &title, bool startExpanded, const QList<QWidget *> &content, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    QAbstractButton *disclosure() const { return m_disclosure; }
    QWidget *body() const { return m_body; }

private:
    QString m_title;
    bool m_expanded;
    QAbstractButton *m_disclosure;
    QWidget *m_body;
};

// A short note marked with a key: whose key the app uses and who pays for it.
class BringYourOwnKeyNote final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BringYourOwnKeyNote)

public:
    explicit BringYourOwnKeyNote(const QString &text, QWidget *parent = nullptr);

    SettingsSymbol *icon() const { return m_icon; }
    SettingsLabel *textLabel() const { return m_text; }

private:
    SettingsSymbol *m_icon;
    SettingsLabel *m_text;
};

} // namespace Velmora::Views
