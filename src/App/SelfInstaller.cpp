/*
 * Decides, when the window is shown, whether a portable copy should hand over to the installed
 * one, ask to install or update, or do nothing. selfInstallIfNeeded compares the two builds and
 * either emits handOverRequested or opens a question whose answer arrives later through its
 * finished signal. Acceptance leads to install, which copies the files and then requests the same
 * hand-over, or shows a failure notice and lets the program run on. m_question remembers the open
 * question between calls.
 */
#include "App/SelfInstaller.h"

#include "App/PortableInstall.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace Velmora::App {

namespace {

// Room for a sentence per line instead of a narrow column.
void widen(QMessageBox &box)
{
    // The name is the one Qt gives its own label inside the box; if it is not found, the box keeps
    // its usual width.
    if (auto *text = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        text->setMinimumWidth(380);
}

} // namespace

SelfInstaller::SelfInstaller(Environment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment))
{
    if (m_environment.programPath.isEmpty())
        m_environment.programPath = QCoreApplication::applicationFilePath();
    if (m_environment.home.isEmpty())
        m_environment.home = QDir::homePath();
}

QString SelfInstaller::installedProgram() const
{
    return PortableInstall::installedProgram(m_environment.home);
}

// With home /home/user, the folder /home/user/.local/bin becomes ~/.local/bin. The slash in the
// comparison keeps /home/user2/bin from matching as a folder under /home/user.
QString SelfInstaller::installFolder() const
{
    const QString folder = QFileInfo(installedProgram()).absolutePath();
    const QString home = QDir(m_environment.home).absolutePath();
    if (folder.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + folder.mid(home.size());
    return folder;
}

SelfInstaller::Outcome SelfInstaller::selfInstallIfNeeded(QWidget *window)
{
    const QString destination = installedProgram();
    if (!PortableInstall::isRunningFromDiskImage(m_environment.programPath, destination))
        return Outcome::nothingToDo;
    const std::optional<qint64> installed = PortableInstall::installedBuildNumber(destination);
    // Installed build 42 against portable 42 or 41 hands over, while installed 41 against portable
    // 42 asks to update. A portable copy without readable build-info counts as 0, so it does not
    // replace an installed build of 0 or above. No readable installed build leads to the install
    // question.
    if (installed && *installed >= PortableInstall::currentBuildNumber(m_environment.programPath)) {
        emit handOverRequested(destination);
        return Outcome::handingOver;
    }
    // Asked again each time the window is shown, but never twice at once.
    if (m_question)
        return Outcome::asking;
    m_question = makeQuestion(installed ? Question::update : Question::install, installFolder(), window);
    // The answer comes after this method has returned, so the window is held by a pointer that
    // turns null if it is destroyed meanwhile.
    QPointer<QWidget> parent(window);
    QMessageBox *box = m_question;
    connect(box, &QMessageBox::finished, this, [this, box, parent] {
        // makeQuestion makes the accepting button the default one, so this test serves both
        // Install and Update. Not Now, which Escape also triggers, counts as a refusal.
        const bool accepted = box->clickedButton() == box->defaultButton();
        // The box is still emitting finished here, so its deletion waits for the event loop. Once
        // it is gone m_question is null and the next showing of the window may ask again.
        box->deleteLater();
        if (accepted)
            install(parent);
    });
    box->open();
    return Outcome::asking;
}

void SelfInstaller::install(QWidget *window)
{
    const QString destination = installedProgram();
    if (const std::optional<QString> error = PortableInstall::installCopy(m_environment.programPath, destination)) {
        // The program goes on from where it is.
        QMessageBox *failure = makeFailure(installFolder(), *error, window);
        failure->setAttribute(Qt::WA_DeleteOnClose);
        failure->open();
        return;
    }
    emit handOverRequested(destination);
}

QMessageBox *SelfInstaller::makeQuestion(Question question, const QString &installFolder, QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Information);
    box->setWindowModality(Qt::WindowModal);
    QPushButton *yes = nullptr;
    if (question == Question::install) {
        box->setWindowTitle(QStringLiteral("Install Velmora?"));
        box->setText(QStringLiteral("Install Velmora?"));
        box->setInformativeText(
            QStringLiteral("Velmora is running from a portable copy. Installing it in %1 adds it to your "
                           "applications and keeps your settings between launches.")
                .arg(installFolder));
        yes = box->addButton(QStringLiteral("Install"), QMessageBox::AcceptRole);
    } else {
        box->setWindowTitle(QStringLiteral("Update Velmora?"));
        box->setText(QStringLiteral("Update Velmora?"));
        box->setInformativeText(QStringLiteral("This portable copy has a newer version of Velmora than the one in %1. "
                                               "Updating replaces it and keeps your settings.")
                                    .arg(installFolder));
        yes = box->addButton(QStringLiteral("Update"), QMessageBox::AcceptRole);
    }
    QPushButton *notNow = box->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    box->setDefaultButton(yes);
    box->setEscapeButton(notNow);
    widen(*box);
    return box;
}

QMessageBox *SelfInstaller::makeFailure(const QString &installFolder, const QString &reason, QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Warning);
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(QStringLiteral("Could not install Velmora"));
    box->setText(QStringLiteral("Could not install Velmora"));
    // Both values go in with one arg call, so a percent sign followed by a digit in the folder
    // name is not taken for a placeholder.
    box->setInformativeText(QStringLiteral("Copy it to %1 manually. (%2)").arg(installFolder, reason));
    box->setDefaultButton(box->addButton(QMessageBox::Ok));
    widen(*box);
    return box;
}

} // namespace Velmora::App
