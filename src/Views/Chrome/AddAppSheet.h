#pragma once

#include "Store/Workspace.h"
#include "Model/AppStoreApp.h"
#include "Model/Country.h"
#include "Support/CancelToken.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace Velmora::Services {
class AppStoreClient;
}
namespace Velmora::Support {
class Clock;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Views {

class AppSearchResultRow;
class MiniSpinner;

// The sheet that starts tracking an App Store app: the user types a name (searched as they type,
// in the selected storefront) or pastes an app link or id (looked up in the link's storefront),
// and adds one of the results. Window-modal; open it with open(), a new sheet per presentation.
class AddAppSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddAppSheet)

public:
    static constexpr int sheetWidth = 520;
    static constexpr int sheetHeight = 560;
    static constexpr std::chrono::milliseconds typingDelay{300};
    static constexpr int minimumTypedLength = 2;
    static constexpr int searchLimit = 30;

    // Where the sheet searches. Empty members take the workspace's App Store client and the system clock.
    struct Environment
    {
        std::function<QCoro::Task<QList<Model::AppStoreApp>>(QString term, QString storefront, int limit)>
            searchAppsMerged;
        std::function<QCoro::Task<QList<Model::AppStoreApp>>(QList<qint64> ids, QString storefront)> lookupApps;
        std::shared_ptr<Support::Clock> clock;
    };

    // Searches and look-ups the environment leaves empty go to the workspace's App Store client.
    explicit AddAppSheet(Store::Workspace &workspace, Environment environment = {}, QWidget *parent = nullptr);
    ~AddAppSheet() override;

    // The App Store id in a text: the digits after a word starting "id" (six or more), else the
    // whole trimmed text when it is six or more digits. None when the digits are not ASCII or
    // do not fit a signed 64-bit integer.
    static std::optional<qint64> parseTrackId(const QString &text);
    // The storefront named by an App Store web link ("…apps.apple.com/gb/…"), when it is in the table.
    static std::optional<Model::Country> parseStorefront(const QString &text);
    // Spaces and tabs removed from both ends; line breaks stay.
    static QString trimmedQuery(const QString &text);

    QLineEdit *queryField() const { return m_query; }
    QList<Model::AppStoreApp> results() const { return m_results; }
    QList<AppSearchResultRow *> resultRows() const { return m_rows; }
    bool isSearching() const { return m_isSearching; }
    std::optional<Model::Country> switchedCountry() const { return m_switchedCountry; }
    bool isShowingNote() const;
    QString noteText() const;
    bool isShowingEmptyState() const;
    QString emptyMessage() const;
    QString placeholderText() const;

    // Runs on every change of the query.
    void scheduleSearch();
    // Return in the search field: searches at once, also for one character.
    void submitSearch();
    // The "Add" action of a result row.
    void addResult(const Model::AppStoreApp &record);

protected:
    void changeEvent(QEvent *event) override;

private:
    static QCoro::Task<> typedSearch(QPointer<AddAppSheet> self, QString text, Support::CancelToken cancel);
    static QCoro::Task<> runSearch(QPointer<AddAppSheet> self, QString text, Support::CancelToken cancel);

    void setResults(const QList<Model::AppStoreApp> &results);
    void setSearching(bool searching);
    void setSwitchedCountry(const std::optional<Model::Country> &country);
    void refresh();
    // Symbols and secondary texts follow the appearance.
    void styleSymbols();
    QWidget *buildHeader();
    QWidget *buildSearchRow();
    QWidget *buildNote();
    QWidget *buildResults();

    Store::AppStore &m_store;
    Environment m_environment;

    QList<Model::AppStoreApp> m_results;
    bool m_isSearching = false;
    std::optional<Model::Country> m_switchedCountry;
    std::optional<Support::CancelSource> m_searchTask;
    // Every search takes the next number; results of a search older than the ones shown are dropped.
    quint64 m_generation = 0;
    quint64 m_shownGeneration = 0;

    QLabel *m_glass = nullptr;
    QLabel *m_globe = nullptr;
    QLineEdit *m_query = nullptr;
    MiniSpinner *m_spinner = nullptr;
    QWidget *m_note = nullptr;
    QLabel *m_noteLabel = nullptr;
    QStackedWidget *m_resultsStack = nullptr;
    QLabel *m_emptySymbol = nullptr;
    QLabel *m_emptyMessage = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<AppSearchResultRow *> m_rows;
};

} // namespace Velmora::Views
