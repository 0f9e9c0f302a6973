#pragma once

#include "Research/ExploredTerm.h"
#include "Store/Workspace.h"
#include "Views/Kit/SheetButton.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace Velmora::Views {

class LoadingStatusLabel;
class MiniSpinner;

// The sheet that finds the most popular App Store searches sharing the intent of a seed term, or the
// most popular searches of up to two categories, each with its demand and a button that tracks it
// into the selected app. One exploration runs at a time; terms show as they are scored.
class ExploreSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExploreSheet)

public:
    static constexpr int sheetWidth = 540;
    static constexpr int sheetHeight = 640;
    static constexpr int maxCategories = 2;

    enum class Results { progress, start, empty, list };

    // Explores a seed and categories, handing the growing list to `onPartial` and the stage texts to
    // `progress`.
    using Exploration = std::function<QCoro::Task<QList<Research::ExploredTerm>>(
        QString seed, QStringList categories, std::function<void(const QList<Research::ExploredTerm> &)> onPartial,
        std::function<void(const QString &)> progress)>;

    // Explores through the workspace's App Store client and language model.
    explicit ExploreSheet(Store::Workspace &workspace, QWidget *parent = nullptr);
    ExploreSheet(Store::Workspace &workspace, Exploration exploration, QWidget *parent = nullptr);

    // A seed of at least two characters once spaces and tabs are trimmed, or a category; and no
    // exploration running.
    static bool canRun(const QString &seed, const QStringList &categories, bool running);
    // The genres the category menu offers: every genre but "Overall" and those chosen.
    static QStringList offeredCategories(const QStringList &chosen);

    Results resultsView() const;
    std::optional<QString> progressText() const { return m_progressText; }
    const std::optional<QList<Research::ExploredTerm>> &results() const { return m_results; }
    const QStringList &categories() const { return m_categories; }

    // Starts an exploration of the seed and categories as they stand, when one may start.
    void run();
    // Appends a category while fewer than two are chosen.
    void addCategory(const QString &name);
    void removeCategory(const QString &name);

    QLineEdit *seedField() const { return m_seed; }
    SheetButton *exploreButton() const { return m_explore; }
    QPushButton *categoryMenuButton() const { return m_addCategory; }
    QLabel *progressLabel() const { return m_progress; }
    LoadingStatusLabel *statusStrip() const { return m_strip; }
    QWidget *rowsHost() const { return m_rowsHost; }

private:
    QWidget *buildInputs();
    QWidget *buildList();
    QCoro::Task<> explore(QString seed, QStringList categories);
    void rebuildChips();
    void rebuildRows();
    void refresh();

    Store::Workspace &m_workspace;
    Exploration m_exploration;
    QStringList m_categories;
    std::optional<QString> m_progressText;
    std::optional<QList<Research::ExploredTerm>> m_results;

    QLineEdit *m_seed = nullptr;
    SheetButton *m_explore = nullptr;
    MiniSpinner *m_exploreSpinner = nullptr;
    QHBoxLayout *m_scope = nullptr;
    QList<QWidget *> m_chips;
    SheetButton *m_addCategory = nullptr;
    QStackedWidget *m_area = nullptr;
    QLabel *m_progress = nullptr;
    QWidget *m_stripBand = nullptr;
    LoadingStatusLabel *m_strip = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_rowsHost = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

} // namespace Velmora::Views
