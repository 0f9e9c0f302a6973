#pragma once

#include "SearchAds/ASASigningKey.h"

#include <QString>
#include <QWidget>

#include <optional>

class QStackedWidget;

namespace Velmora::Views {

class ASASymbolButton;
class ASATrackEditor;
class SettingsButton;
class SettingsLabel;
class SettingsStatusNote;
class SettingsTextArea;

// The key step of the Apple Ads set-up: generate a P-256 pair here, or paste the private half of
// one the user already has; then the public half is shown to copy for Apple. The pair is only a
// candidate: nothing reaches the keyring until Connect succeeds. Once a public key shows, it stays
// for this presentation of the wizard.
class ASAKeyStep final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ASAKeyStep)

public:
    enum class State { choice, pasteForm, publicKey };

    explicit ASAKeyStep(QWidget *parent = nullptr);

    State state() const;
    QString publicKeyPEM() const { return m_pair ? m_pair->publicKeyPEM : QString(); }
    const std::optional<SearchAds::ASAKeyPair> &keyPair() const { return m_pair; }
    bool pastingExistingKey() const { return m_pastingExistingKey; }
    std::optional<QString> keyImportError() const { return m_keyImportError; }

    void generateKeyPair();
    void choosePaste();
    void useExistingKey();
    void resetKeyPaste();
    // The public key onto the clipboard as plain text.
    void copyPublicKey();
    void setCopied(bool copied);

    ASASymbolButton *generateButton() const { return m_generate; }
    ASASymbolButton *havePairButton() const { return m_havePair; }
    SettingsTextArea *pasteArea() const { return m_paste; }
    SettingsStatusNote *importNote() const { return m_importNote; }
    SettingsButton *useKeyButton() const { return m_useKey; }
    ASASymbolButton *generateInsteadButton() const { return m_generateInstead; }
    ASATrackEditor *publicKeyView() const { return m_publicKeyView; }
    ASASymbolButton *copyButton() const { return m_copy; }
    ASASymbolButton *openConsoleButton() const { return m_openConsole; }

signals:
    // A public key is shown now.
    void keyPairReady();
    void publicKeyCopied();
    void openAppleAdsRequested();

private:
    QWidget *buildChoice();
    QWidget *buildPasteForm();
    QWidget *buildPublicKey();
    void setPair(const SearchAds::ASAKeyPair &pair);
    void refresh();

    std::optional<SearchAds::ASAKeyPair> m_pair;
    bool m_pastingExistingKey = false;
    std::optional<QString> m_keyImportError;

    QStackedWidget *m_pages;
    ASASymbolButton *m_generate = nullptr;
    ASASymbolButton *m_havePair = nullptr;
    SettingsTextArea *m_paste = nullptr;
    SettingsStatusNote *m_importNote = nullptr;
    SettingsButton *m_useKey = nullptr;
    ASASymbolButton *m_generateInstead = nullptr;
    ASATrackEditor *m_publicKeyView = nullptr;
    ASASymbolButton *m_copy = nullptr;
    ASASymbolButton *m_openConsole = nullptr;
};

} // namespace Velmora::Views
