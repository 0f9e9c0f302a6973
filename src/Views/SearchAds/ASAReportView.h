#pragma once

#include "SearchAds/ASAValues.h"
#include "Store/Workspace.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QSet>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace Velmora::Model {
class TrackedApp;
}

namespace Velmora::Views {

class MiniSpinner;
class SelectableKeywordRow;

// The real search terms of one campaign over the last 30 days, ticked and tracked as keywords of
// the app. Reads the account only. A report still running when the sheet closes leaves it alone.
class ASAReportView final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ASAReportView)

public:
    static constexpr int sheetWidth = 580;
    static constexpr int sheetHeight = 620;
    static inline const QString noAccountText =
        QStringLiteral("No Apple Ads account is reachable with these credentials.");
    static inline const QString emptyReportText = QStringLiteral("No search terms with metrics in the last 30 days.");

    ASAReportView(Store::Workspace &workspace, Model::TrackedApp *app, QWidget *parent = nullptr);
    ~ASAReportView() override;

    // "Track 2 Terms", "Track 1 Term".
    static QString trackTitle(qsizetype count);
    // "3 installs · 1,234 impr" and its help "TTR 4.0%".
    static QString termDetail(const SearchAds::ASASearchTerm &term);
    static QString termHelp(const SearchAds::ASASearchTerm &term);
    // The ticked terms in a steady order, each one keyword (a comma inside a term splits nothing).
    static QStringList trackPhrases(const QSet<QString> &selected);

    QCoro::Task<> loadCampaigns();
    QCoro::Task<> runReport();
    void toggle(const QString &term);
    void track();

    QList<SearchAds::ASACampaign> campaigns() const { return m_campaigns; }
    std::optional<qint64> selectedCampaign() const { return m_selectedCampaign; }
    void setSelectedCampaign(std::optional<qint64> id);
    QList<SearchAds::ASASearchTerm> terms() const { return m_terms; }
    QSet<QString> selected() const { return m_selected; }
    bool isLoadingCampaigns() const { return m_loadingCampaigns; }
    bool isRunningReport() const { return m_runningReport; }
    std::optional<QString> error() const { return m_error; }
    QPushButton *runButton() const { return m_run; }
    QPushButton *trackButton() const { return m_track; }
    QPushButton *closeButton() const { return m_close; }
    QComboBox *campaignPicker() const { return m_picker; }
    QString footerText() const;
    QString placeholderText() const;
    QList<SelectableKeywordRow *> rows() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void rebuildRows();

    Store::Workspace &m_workspace;
    QPointer<Model::TrackedApp> m_app;
    QList<SearchAds::ASACampaign> m_campaigns;
    std::optional<qint64> m_selectedCampaign;
    QList<SearchAds::ASASearchTerm> m_terms;
    QSet<QString> m_selected;
    bool m_loadingCampaigns = true;
    bool m_runningReport = false;
    std::optional<QString> m_error;
    bool m_opened = false;
    // Counts the account changes: a read begun before one is about the old account and lands nothing.
    quint64 m_accountChanges = 0;

    QStackedWidget *m_campaignRow;
    QComboBox *m_picker;
    QPushButton *m_run;
    MiniSpinner *m_runSpinner;
    QStackedWidget *m_content;
    QLabel *m_errorText;
    QScrollArea *m_list;
    QVBoxLayout *m_rows;
    QLabel *m_placeholder;
    QLabel *m_footer;
    QPushButton *m_close;
    QPushButton *m_track;
};

} // namespace Velmora::Views
