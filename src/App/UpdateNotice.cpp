/*
 * Builds the message box for one update answer: the kind picks the icon, texts and buttons, and
 * the finished box goes back to the caller unshown. It is non-modal and deletes itself when
 * closed, so a caller that keeps a pointer has to expect the box to vanish. The release page opens
 * through the callback handed in.
 */
#include "App/UpdateNotice.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace Velmora::App {

namespace {
// In pixels, applied as the minimum width of the informative label, which is looked up by the
// object name Qt gives it. If no label has that name, the box keeps its own width.
constexpr int messageTextWidth = 340;
}

QMessageBox *makeUpdateNotice(const UpdateAnswer &answer, std::function<void(const QUrl &)> openUrl, QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setWindowTitle(QStringLiteral("Software Update"));
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    switch (answer.kind) {
    // The answer has to carry a release for this kind, as its version and page are read straight
    // from it.
    case UpdateAnswer::Kind::available: {
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("A new version of Velmora is available"));
        box->setInformativeText(QStringLiteral("Velmora %1 is out; you have %2. Its release page tells what changed "
                                               "and how to get it.")
                                    .arg(answer.release->version, answer.currentVersion));
        QPushButton *open = box->addButton(QStringLiteral("Open Release Page"), QMessageBox::AcceptRole);
        QPushButton *later = box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
        box->setDefaultButton(open);
        // Escape and the window's close button count as "Later".
        box->setEscapeButton(later);
        // Copied out because the click comes after this function has returned, when the answer it
        // refers to may be gone.
        const QUrl page = answer.release->releasePage;
        QObject::connect(open, &QPushButton::clicked, box, [openUrl = std::move(openUrl), page] {
            if (openUrl)
                openUrl(page);
        });
        break;
    }
    case UpdateAnswer::Kind::upToDate:
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("You're up to date"));
        box->setInformativeText(QStringLiteral("Velmora %1 is the newest version.").arg(answer.currentVersion));
        box->setDefaultButton(box->addButton(QMessageBox::Ok));
        break;
    case UpdateAnswer::Kind::noFeed:
        box->setIcon(QMessageBox::Information);
        box->setText(QStringLiteral("Updates are not checked"));
        box->setInformativeText(QStringLiteral("No update feed is set. Set \"settings.updateFeedURL\" or the "
                                               "environment variable VELMORA_UPDATE_FEED_URL to the address of "
                                               "Velmora's release feed."));
        box->setDefaultButton(box->addButton(QMessageBox::Ok));
        break;
    case UpdateAnswer::Kind::failed:
        box->setIcon(QMessageBox::Warning);
        box->setText(QStringLiteral("Could not check for updates"));
        box->setInformativeText(answer.detail);
        box->setDefaultButton(box->addButton(QMessageBox::Ok));
        break;
    }
    // Room for a sentence per line instead of a narrow column.
    if (auto *text = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        text->setMinimumWidth(messageTextWidth);
    return box;
}

} // namespace Velmora::App
