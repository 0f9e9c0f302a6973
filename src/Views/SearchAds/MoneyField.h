#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace Velmora::Views {

// An inline editor of one money amount (a daily cap, a default bid, a bid). Return or leaving the
// field commits: a readable amount that can be spent in the currency and differs from the shown
// value by more than 0.001 is handed to onCommit; anything else falls back to the value. Leaving
// the field hands over only what was typed since the last commit, so the focus loss after Return
// proposes nothing more; Return itself always commits what the field holds.
class MoneyField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoneyField)

public:
    MoneyField(const QString &label, double value, const QString &currency, std::function<void(double)> onCommit,
               QWidget *parent = nullptr);
    ~MoneyField() override;

    double value() const { return m_value; }
    // A new amount from the model: shown at once, unless the field holds an edit not committed yet.
    void setValue(double value);
    QString currency() const { return m_currency; }
    QLineEdit *field() const { return m_field; }
    QString text() const;
    void setText(const QString &text);
    // The commit step as focus loss runs it (Return runs it after forgetting what was handled).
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
    // The text the last commit handled (or the value last shown), until the user types again:
    // committing it again on focus loss does nothing.
    std::optional<QString> m_handledText;
};

} // namespace Velmora::Views
