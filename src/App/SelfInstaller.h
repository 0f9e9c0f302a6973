#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QMessageBox>
class QWidget;

namespace Velmora::App {

// Offers to install a portable copy for the current user, or to update an older installed copy,
// and hands over to the installed copy. An installed copy of the same or a newer build is handed
// over to without a question. The question is window-modal and never waits for an answer inside
// the window's start-up work.
class SelfInstaller final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelfInstaller)

public:
    struct Environment
    {
        // Default: this program's own file.
        QString programPath;
        // Default: the user's home folder.
        QString home;
    };

    enum class Question { install, update };
    enum class Outcome {
        nothingToDo, // not a portable copy
        handingOver, // the installed copy takes over; start-up stops here
        asking       // the question is on screen; start-up goes on
    };

    explicit SelfInstaller(Environment environment, QObject *parent = nullptr);

    // Run each time the workspace window is shown.
    Outcome selfInstallIfNeeded(QWidget *window);

    QString installedProgram() const;
    QMessageBox *question() const { return m_question.data(); }

    // The question and the failure notice, as the user sees them (also for the gallery).
    static QMessageBox *makeQuestion(Question question, const QString &installFolder, QWidget *parent);
    static QMessageBox *makeFailure(const QString &installFolder, const QString &reason, QWidget *parent);

signals:
    // Start the installed program at `program` and end this one.
    void handOverRequested(const QString &program);

private:
    void install(QWidget *window);
    // The install folder as the user knows it (~ for the home folder).
    QString installFolder() const;

    Environment m_environment;
    QPointer<QMessageBox> m_question;
};

} // namespace Velmora::App
