#pragma once

#include "SearchAds/ASAChange.h"
#include "Views/Kit/SheetButton.h"

#include <QDialog>
#include <QUuid>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace Velmora::Views {

class MiniSpinner;
class SettingsStatusNote;

// The last step before a change reaches Apple Ads: its summary, detail lines, effect on spend,
// budget note and the failure of an earlier try; Confirm sends it, Cancel drops it. Confirm names
// the shown change by its id. From the first press of Confirm or Cancel until the presenter
// reports the outcome, both buttons and Return are off, so a double click sends once.
class ASAConfirmSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ASAConfirmSheet)

public:
    static constexpr int sheetWidth = 460;

    ASAConfirmSheet(const SearchAds::ASAChange &change, bool isSending, const std::optional<QString> &failure,
                    std::function<void(QUuid)> onConfirm, std::function<void()> onCancel, QWidget *parent = nullptr);
    ~ASAConfirmSheet() override;

    // The presenter's inputs changed. Another change clears the pressed state.
    void setInputs(const SearchAds::ASAChange &change, bool isSending, const std::optional<QString> &failure);
    // The outcome of a press is known (sent, failed or refused): the buttons answer again.
    void settle();

    SearchAds::ASAChange change() const { return m_change; }
    bool isBusy() const { return m_isSending || m_pressed; }
    SheetButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString impactLine() const;
    QStringList detailLines() const;
    std::optional<QString> budgetNoteText() const;
    std::optional<QString> failureText() const;

    static QString title(SearchAds::ASAChange::Kind kind);
    static QString impactText(SearchAds::ASASpendImpact impact);
    static QString impactSymbol(SearchAds::ASASpendImpact impact);
    static QColor impactColour(SearchAds::ASASpendImpact impact, const QPalette &palette);
    static ThemeColor confirmTint(SearchAds::ASASpendImpact impact);

    void confirm();
    void cancel();
    // Escape and the window's close: a dismissal, like Cancel (not while a send runs).
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void refreshButtons();
    void centreSpinner();

    SearchAds::ASAChange m_change;
    bool m_isSending;
    std::optional<QString> m_failure;
    std::function<void(QUuid)> m_onConfirm;
    std::function<void()> m_onCancel;
    bool m_pressed = false;

    QLabel *m_symbol;
    QLabel *m_summary;
    QLabel *m_impact;
    QScrollArea *m_detailsScroll;
    QWidget *m_details = nullptr;
    QWidget *m_noteBlock;
    QLabel *m_note;
    QWidget *m_failureBlock;
    SettingsStatusNote *m_failureNote;
    SheetButton *m_cancel;
    SheetButton *m_confirm;
    MiniSpinner *m_spinner;
};

} // namespace Velmora::Views
