#pragma once

#include "Research/IdeaReport.h"
#include "Store/Workspace.h"

#include <QCoro/QCoroTask>
#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QVBoxLayout;

namespace Velmora::Views {

class SheetButton;

// The Idea Lab: the user names a product idea and describes it, the idea analysis splits it into
// the proven markets it combines and looks for evidence of their crossover, and the report can be
// turned into a test app tracking its trackable terms. Every opening starts with an empty form.
class IdeaLabSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IdeaLabSheet)

public:
    static constexpr int sheetWidth = 620;
    static constexpr int sheetHeight = 640;
    static constexpr int minimumDescription = 30;

    enum class Body { form, running, report };

    // Runs the analysis of a name and description, reporting its stages to `progress`.
    using Analysis = std::function<QCoro::Task<Research::IdeaReport>(
        QString name, QString description, std::function<void(const QString &)> progress)>;

    // Analyses through the workspace's App Store client, language model and market reads.
    explicit IdeaLabSheet(Store::Workspace &workspace, QWidget *parent = nullptr);
    IdeaLabSheet(Store::Workspace &workspace, Analysis analysis, QWidget *parent = nullptr);

    // Spaces, tabs and the other space separators removed from both ends; line breaks stay.
    static QString trimmedHorizontally(const QString &text);
    // A name with something besides blanks, a description of at least 30 characters once trimmed so
    // (line breaks count) and no analysis running.
    static bool canAnalyze(const QString &name, const QString &description, bool running);

    Body body() const;
    std::optional<QString> progressText() const { return m_progressText; }
    const std::optional<Research::IdeaReport> &report() const { return m_report; }

    // Starts the analysis when it may start.
    void runAnalysis();
    // Back to the form, its texts kept.
    void startOver();
    // Creates a test app for the idea, tracks the report's trackable terms in it and closes.
    void createTestAppAndTrack();

    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *descriptionEditor() const { return m_description; }
    SheetButton *analyzeButton() const { return m_analyze; }
    SheetButton *startOverButton() const { return m_startOver; }
    // Shown only when the report has trackable terms.
    SheetButton *createButton() const { return m_create; }
    QLabel *progressLabel() const { return m_progress; }
    QWidget *reportView() const { return m_reportView; }

private:
    QWidget *buildForm();
    QWidget *buildRunning();
    QWidget *buildReportPage();
    QCoro::Task<> analyse(QString name, QString description);
    void showReport();
    void refresh();

    Store::Workspace &m_workspace;
    Analysis m_analysis;
    std::optional<QString> m_progressText;
    std::optional<Research::IdeaReport> m_report;

    QStackedWidget *m_body = nullptr;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_description = nullptr;
    SheetButton *m_analyze = nullptr;
    QLabel *m_progress = nullptr;
    QVBoxLayout *m_reportHost = nullptr;
    QWidget *m_reportView = nullptr;
    SheetButton *m_startOver = nullptr;
    SheetButton *m_create = nullptr;
};

} // namespace Velmora::Views
