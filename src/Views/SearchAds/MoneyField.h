#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace Velmora::Views {

// An inline editor of one money amount (a daily cap, a default bid, a bid). Return or leaving the
// field commits: a readable amount above 0 that differs from the shown value by more than 0.001
// is handed to onCommit; anything unreadable or not above 0 falls back to the value. A text is
// committed once: leaving the field after Return, or again later, proposes nothing more.
class MoneyField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoneyField)

public:
    MoneyField(const QString &label, double value, const QString &currency, std::function<void(double)> onCommit,
               QWidget *parent = nullptr);
    ~MoneyField() override;

    double value() const { return m_value; }
    // A new amount from the model: shown at once unless the user is typing in the field.
    void setValue(double value);
    QString currency() const { return m_currency; }
    QLineEdit *field() const { return m_field; }
    QString text() const;
    void setText(const QString &text);
    // The commit step as Return and focus loss run it.
    void commit();

    // The typed text read as an amount: "," as ".", spaces and tabs trimmed, the whole text a
    // finite number. None when it is not.
    static std::optional<double> parse(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showValue();

    double m_value;
    QString m_currency;
    std::function<void(double)> m_onCommit;
    QLineEdit *m_field;
    // The text the last commit handled (or the value last shown): committing it again does nothing.
    QString m_handledText;
};

} // namespace Velmora::Views
