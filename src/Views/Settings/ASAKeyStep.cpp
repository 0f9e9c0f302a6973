#include "Views/Settings/ASAKeyStep.h"

#include "Views/Kit/PageStack.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/Settings/ASASymbolButton.h"
#include "Views/Settings/ASAWizardParts.h"
#include "Views/Settings/SettingsButton.h"
#include "Views/Settings/SettingsLabel.h"
#include "Views/Settings/SettingsStatusNote.h"
#include "Views/Settings/SettingsTextArea.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <initializer_list>

namespace Velmora::Views {

namespace {

// The width of the wizard's page content.
constexpr int contentWidth = 470;

QHBoxLayout *centredRow(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch(1);
    for (QWidget *widget : widgets)
        row->addWidget(widget);
    row->addStretch(1);
    return row;
}

SettingsLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new SettingsLabel(text, 11, QFont::Normal, PaletteRole::secondary, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

ASAKeyStep::ASAKeyStep(QWidget *parent)
    : QWidget(parent), m_pages(new QStackedWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    m_pages->addWidget(buildChoice());
    m_pages->addWidget(buildPasteForm());
    m_pages->addWidget(buildPublicKey());
    // The choice's two buttons alone do not scroll because the paste form beside them would.
    keepStackFittedToCurrentPage(m_pages);
    refresh();
}

QWidget *ASAKeyStep::buildChoice()
{
    auto *page = new QWidget(m_pages);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_generate = new ASASymbolButton(QStringLiteral("Generate key pair"), QStringLiteral("sparkles"),
                                     ASASymbolButton::Look::prominent, PaletteRole::accent, page);
    m_havePair = new ASASymbolButton(QStringLiteral("I already have a key pair"), QString(),
                                     ASASymbolButton::Look::plain, PaletteRole::accent, page);
    m_havePair->setTitleFont(Typography::systemFont(11, QFont::Medium));
    column->addLayout(centredRow({m_generate}));
    column->addLayout(centredRow({m_havePair}));
    column->addStretch(1);
    connect(m_generate, &QAbstractButton::clicked, this, &ASAKeyStep::generateKeyPair);
    connect(m_havePair, &QAbstractButton::clicked, this, &ASAKeyStep::choosePaste);
    return page;
}

QWidget *ASAKeyStep::buildPasteForm()
{
    auto *page = new QWidget(m_pages);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(note(QStringLiteral("Paste the private half of your pair. Velmora signs every request with it, so "
                                          "it is the part the app needs and the part it cannot work out on its own. "
                                          "Apple only ever sees the public half, which is derived from this and shown "
                                          "to you next."),
                           page));
    m_paste = new SettingsTextArea(QStringLiteral("Your private key"),
                                   QStringLiteral("-----BEGIN PRIVATE KEY-----\n") + QChar(0x2026), QString(), 120,
                                   QStringLiteral("The .p8 or .pem file, the one whose header says PRIVATE KEY. It goes "
                                                  "to the keyring and is never shown again."),
                                   8, 5, page);
    // The help under the box wraps; keep room for all its lines when the page is short of space.
    if (QLabel *help = m_paste->helpLabel()) {
        const QRect needed = QFontMetrics(help->font()).boundingRect(QRect(0, 0, contentWidth, 1000), Qt::TextWordWrap,
                                                                     help->text());
        help->setMinimumHeight(needed.height());
        m_paste->setMinimumHeight(m_paste->sizeHint().height() + needed.height() - help->sizeHint().height());
    }
    column->addWidget(m_paste);
    m_importNote = new SettingsStatusNote(SettingsStatusNote::Kind::failure, QString(), page);
    column->addWidget(m_importNote);
    m_useKey = new SettingsButton(QStringLiteral("Use this key"), SettingsButton::Look::prominent, page);
    m_generateInstead = new ASASymbolButton(QStringLiteral("Generate one instead"), QString(),
                                            ASASymbolButton::Look::plain, PaletteRole::secondary, page);
    m_generateInstead->setTitleFont(Typography::systemFont(11, QFont::Medium));
    column->addLayout(centredRow({m_useKey, m_generateInstead}));
    column->addStretch(1);
    connect(m_paste, &SettingsTextArea::textEdited, this, &ASAKeyStep::refresh);
    connect(m_useKey, &QAbstractButton::clicked, this, &ASAKeyStep::useExistingKey);
    connect(m_generateInstead, &QAbstractButton::clicked, this, &ASAKeyStep::resetKeyPaste);
    return page;
}

QWidget *ASAKeyStep::buildPublicKey()
{
    auto *page = new QWidget(m_pages);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *caption = new SettingsLabel(QStringLiteral("PUBLIC KEY"), 9, QFont::Bold, PaletteRole::mutedText, page);
    QFont captionFont = caption->font();
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    caption->setFont(captionFont);
    column->addWidget(caption);
    m_publicKeyView = new ASATrackEditor(10, 8, page);
    m_publicKeyView->setReadOnly(true);
    m_publicKeyView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_publicKeyView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_publicKeyView->setFixedHeight(120);
    column->addWidget(m_publicKeyView);
    m_copy = new ASASymbolButton(QStringLiteral("Copy public key"), QStringLiteral("doc.on.doc"),
                                 ASASymbolButton::Look::prominent, PaletteRole::accent, page);
    m_openConsole = new ASASymbolButton(QStringLiteral("Open Account Settings > API"),
                                        QStringLiteral("arrow.up.right.square"), ASASymbolButton::Look::bordered,
                                        PaletteRole::primary, page);
    column->addLayout(centredRow({m_copy, m_openConsole}));
    column->addWidget(note(QStringLiteral("Signed in as the API user, open Account Settings > API, create a client and "
                                          "paste this public key into it. Apple then shows a Client ID, Team ID and "
                                          "Key ID on that same page: leave it open, you need all three on the next "
                                          "step."),
                           page));
    column->addStretch(1);
    connect(m_copy, &QAbstractButton::clicked, this, &ASAKeyStep::copyPublicKey);
    connect(m_openConsole, &QAbstractButton::clicked, this, &ASAKeyStep::openAppleAdsRequested);
    return page;
}

ASAKeyStep::State ASAKeyStep::state() const
{
    if (m_pair)
        return State::publicKey;
    return m_pastingExistingKey ? State::pasteForm : State::choice;
}

void ASAKeyStep::generateKeyPair()
{
    if (m_pair)
        return;
    setPair(SearchAds::generateKeyPair());
}

void ASAKeyStep::choosePaste()
{
    m_pastingExistingKey = true;
    refresh();
    m_paste->editor()->setFocus(Qt::OtherFocusReason);
}

void ASAKeyStep::useExistingKey()
{
    const QString pasted = m_paste->text().trimmed();
    if (m_pair || pasted.isEmpty())
        return;
    const std::optional<SearchAds::ASAKeyPair> pair = SearchAds::importPrivateKey(pasted);
    if (!pair) {
        m_keyImportError = SearchAds::classifyPastedKey(pasted);
        refresh();
        return;
    }
    m_keyImportError.reset();
    // The private key is not kept in the form, nor in its undo history.
    m_paste->setText(QString());
    setPair(*pair);
}

void ASAKeyStep::resetKeyPaste()
{
    m_pastingExistingKey = false;
    m_keyImportError.reset();
    m_paste->setText(QString());
    refresh();
    m_generate->setFocus(Qt::OtherFocusReason);
}

void ASAKeyStep::setPair(const SearchAds::ASAKeyPair &pair)
{
    m_pair = pair;
    m_publicKeyView->setPlainText(pair.publicKeyPEM);
    refresh();
    m_copy->setFocus(Qt::OtherFocusReason);
    emit keyPairReady();
}

void ASAKeyStep::copyPublicKey()
{
    if (!m_pair)
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_pair->publicKeyPEM);
    emit publicKeyCopied();
}

void ASAKeyStep::setCopied(bool copied)
{
    if (copied)
        m_copy->setLabel(QStringLiteral("Copied to clipboard"), QStringLiteral("checkmark"), PaletteRole::good);
    else
        m_copy->setLabel(QStringLiteral("Copy public key"), QStringLiteral("doc.on.doc"), PaletteRole::accent);
}

void ASAKeyStep::refresh()
{
    m_pages->setCurrentIndex(int(state()));
    m_importNote->setVisible(m_keyImportError.has_value());
    if (m_keyImportError)
        m_importNote->setNote(SettingsStatusNote::Kind::failure, *m_keyImportError);
    m_useKey->setEnabled(!m_paste->text().trimmed().isEmpty());
}

} // namespace Velmora::Views
