/*
 * Builds a fixed-size modal sheet of a header, a text editor and a footer, and turns the pasted
 * text into keywords for one app. Each change of the editor's text runs refresh(), which parses
 * the text through addition() and derives the placeholder, status line and add button from that
 * one result. The storefront chip follows the store's selected country separately. The add button
 * and Ctrl+Return both end in add(), which hands the raw text to the store and closes the sheet.
 * The flag m_editorFocused is shared with the editor's frame, which reads it while painting.
 */
#include "Views/Keywords/AddKeywordsSheet.h"

#include "Model/Country.h"
#include "Model/TrackedApp.h"
#include "Store/AppStore.h"
#include "Store/KeywordListText.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/Format.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/SheetFrame.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QEvent>
#include <QTextOption>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QKeyEvent>
#include <QTextEdit>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// Header, editor band and footer all use this inset at the sides, so their contents line up at the
// left and right edges.
constexpr int bandInset = 16;
constexpr int editorInset = 10;
// The editor's own line padding; the placeholder sits this much further in to line up with typed text.
constexpr int linePadding = 5;

// The header's symbol on its tinted rounded square.
class IconTile final : public QWidget
{
public:
    explicit IconTile(QWidget *parent) : QWidget(parent) { setFixedSize(34, 34); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Palette::accent(palette());
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 9, 9);
        p.fillPath(tile, Palette::withOpacity(accent, 0.12));
        Symbols::draw(p, QRectF(rect()), QStringLiteral("text.badge.plus"), 18, accent);
    }
};

// A capsule filled with the quaternary tint.
class CapsuleBackground final : public QWidget
{
public:
    explicit CapsuleBackground(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = height() / 2.0;
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), r, r);
        p.fillPath(capsule, Palette::quaternary(palette()));
    }
};

// The editor's rounded field: a faint fill and a border that turns accent while the editor has focus.
class EditorFrame final : public QWidget
{
public:
    // Keeps a reference to the sheet's flag, not a copy, so each paint sees the current value.
    // Changing the flag does not repaint by itself: whoever sets it must also call update() on the
    // frame.
    explicit EditorFrame(const bool &focused, QWidget *parent) : QWidget(parent), m_focused(focused) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette &pal = palette();
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(shape, Palette::withOpacity(Palette::primary(pal), 0.04));
        const qreal width = m_focused ? 1.5 : 1.0;
        const QColor stroke = m_focused ? Palette::accent(pal) : Palette::withOpacity(Palette::secondary(pal), 0.22);
        // Drawn inside the shape, as a stroke inset by half its width.
        const qreal half = width / 2;
        // With focus the width is 1.5, so the outline moves in by 0.75 and its radius becomes
        // 9.25; without focus these are 0.5 and 9.5. Reducing the radius by the same amount keeps
        // the corners concentric with the fill's radius of 10.
        QPainterPath inner;
        inner.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 10 - half, 10 - half);
        p.setPen(QPen(stroke, width));
        p.drawPath(inner);
    }

private:
    const bool &m_focused;
};

// The footer's bar: a slightly tinted band like a window's bottom bar.
class BarBackground final : public QWidget
{
public:
    explicit BarBackground(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Palette::withOpacity(Palette::primary(palette()), 0.03));
    }
};

} // namespace

// The app may be null: the header then shows an empty name, the phrases are parsed without a check
// for tracked ones, and add() closes without adding. Since m_app is a QPointer, the last two also
// hold if the app is destroyed while the sheet is open.
AddKeywordsSheet::AddKeywordsSheet(Store::Workspace &workspace, Model::TrackedApp *app, QWidget *parent)
    : QDialog(parent), m_store(workspace.store), m_app(app)
{
    setWindowTitle(tr("Add Keywords"));
    setWindowModality(Qt::WindowModal);
    makeSheet(this);
    setFixedSize(sheetWidth, sheetHeight);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(new HairlineDivider(this));
    // The only row with a stretch, so the editor takes all the height that the header, divider and
    // footer leave.
    layout->addWidget(buildEditor(), 1);
    layout->addWidget(buildFooter());

    connect(&m_store, &Store::AppStore::selectedCountryChanged, this, &AddKeywordsSheet::refreshStorefront);
    // The builders leave the chip, status and add button without text, and these two calls fill
    // them in. refresh() uses widgets of both the editor and the footer, so it must not run before
    // buildFooter() has created them.
    refreshStorefront();
    refresh();
}

QWidget *AddKeywordsSheet::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(bandInset, bandInset, bandInset, bandInset);
    row->setSpacing(12);
    row->addWidget(new IconTile(header), 0, Qt::AlignTop);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(new ThemedLabel(tr("Add Keywords"), 16, QFont::Bold, PaletteRole::primary, header));
    const QString name = m_app ? m_app->name() : QString();
    // The app's name is read once, here; a later rename does not change the subtitle.
    m_subtitle = new ThemedLabel(
        tr("Tracking for %1. Paste a list, one per line or separated by commas.").arg(name), 12, QFont::Normal,
        PaletteRole::secondary, header);
    m_subtitle->setWordWrap(true);
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    row->addSpacing(8);

    auto *chip = new CapsuleBackground(header);
    auto *chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(9, 5, 9, 5);
    chipRow->setSpacing(5);
    m_flag = new QLabel(chip);
    m_flag->setFont(Typography::emojiFont(12));
    m_code = new ThemedLabel(QString(), 12, QFont::DemiBold, PaletteRole::secondary, chip);
    chipRow->addWidget(m_flag);
    chipRow->addWidget(m_code);
    row->addWidget(chip, 0, Qt::AlignTop);
    return header;
}

QWidget *AddKeywordsSheet::buildEditor()
{
    auto *band = new QWidget(this);
    auto *bandLayout = new QVBoxLayout(band);
    bandLayout->setContentsMargins(bandInset, bandInset, bandInset, 14);

    m_editorFrame = new EditorFrame(m_editorFocused, band);
    auto *frameLayout = new QVBoxLayout(m_editorFrame);
    // The editor's text starts a line padding in from its inset, as the placeholder does.
    frameLayout->setContentsMargins(editorInset + linePadding, editorInset, editorInset, editorInset);

    // A text edit rather than a plain one: its layout aligns each line by the direction of its own
    // text, so a right-to-left phrase starts at the right edge. It takes plain text only.
    m_editor = new QTextEdit(m_editorFrame);
    m_editor->setAccessibleName(tr("Keywords, one per line"));
    m_editor->setAcceptRichText(false);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(Typography::monoFont(13));
    // Phrases go one a line: Tab moves on to the buttons instead of typing a tab.
    m_editor->setTabChangesFocus(true);
    // The frame's layout already supplies the whole inset of 10 + 5 = 15 on the left and 10 at the
    // top. Qt's default document margin would be added to that and push typed text away from the
    // placeholder.
    m_editor->document()->setDocumentMargin(0);
    // The getter returns a copy, so the changed option has to be set on the document again to take
    // effect.
    QTextOption lines = m_editor->document()->defaultTextOption();
    lines.setTextDirection(Qt::LayoutDirectionAuto);
    // Without AlignAbsolute, Qt mirrors this for right-to-left text, so it means the leading edge
    // and not always the left one.
    lines.setAlignment(Qt::AlignLeft);
    m_editor->document()->setDefaultTextOption(lines);
    QPalette editorPalette = m_editor->palette();
    // A transparent base, together with the viewport not filling itself, lets the frame's faint
    // fill show through behind the text.
    editorPalette.setColor(QPalette::Base, Qt::transparent);
    m_editor->setPalette(editorPalette);
    m_editor->viewport()->setAutoFillBackground(false);
    // The sheet watches the editor for two things in eventFilter(): Ctrl+Return and the focus
    // changes that drive the frame's border.
    m_editor->installEventFilter(this);
    frameLayout->addWidget(m_editor);

    m_placeholder = new ThemedLabel(QStringLiteral("habit tracker\ndaily planner\ngoal tracker"), 13, QFont::Normal,
                                    PaletteRole::tertiary, m_editorFrame);
    m_placeholder->setFont(Typography::monoFont(13));
    // The placeholder lies on top of the editor, so clicks have to pass through it to reach the
    // text beneath.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    // No layout manages this label, so it is sized and placed by hand. The size depends on the
    // font, which is why the monospaced font is set first.
    m_placeholder->adjustSize();
    m_placeholder->move(editorInset + linePadding, editorInset);
    m_placeholder->raise();

    connect(m_editor, &QTextEdit::textChanged, this, &AddKeywordsSheet::refresh);
    bandLayout->addWidget(m_editorFrame);
    return band;
}

QWidget *AddKeywordsSheet::buildFooter()
{
    auto *footer = new BarBackground(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(bandInset, bandInset, bandInset, bandInset);
    row->setSpacing(10);

    auto *status = new QHBoxLayout;
    status->setSpacing(5);
    m_statusIcon = new QLabel(footer);
    m_statusIcon->setFixedSize(12, 12);
    m_status = new ThemedLabel(QString(), 12, QFont::Medium, PaletteRole::good, footer);
    status->addWidget(m_statusIcon);
    status->addWidget(m_status);
    row->addLayout(status);
    row->addStretch(1);

    m_cancelButton = new SheetButton(tr("Cancel"), SheetButton::Look::bordered, PaletteRole::accent, footer);
    // In a dialog, an auto-default button becomes the default one when it gains focus. Turning
    // that off here keeps the add button as the default even while Cancel has the focus.
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_cancelButton);

    m_addButton = new SheetButton(QString(), SheetButton::Look::prominent, PaletteRole::accent, footer);
    m_addButton->setDefault(true);
    connect(m_addButton, &QPushButton::clicked, this, &AddKeywordsSheet::add);
    row->addWidget(m_addButton);
    return footer;
}

QString AddKeywordsSheet::text() const
{
    return m_editor->toPlainText();
}

// Goes through the editor's textChanged signal, so refresh() has already updated the status and
// the add button when this returns. The editor's undo history is cleared.
void AddKeywordsSheet::setText(const QString &text)
{
    m_editor->setPlainText(text);
}

// Parses the current text anew on every call; nothing is cached. With an app the store sorts new
// phrases from tracked ones. Without one only newPhrases is filled in, so every parsed phrase
// counts as new.
Store::AppStore::KeywordAddition AddKeywordsSheet::addition() const
{
    if (m_app)
        return m_store.keywordAddition(text(), m_app);
    Store::AppStore::KeywordAddition parsed;
    parsed.newPhrases = Store::parseKeywordList(text());
    return parsed;
}

int AddKeywordsSheet::phraseCount() const
{
    return int(addition().newPhrases.size());
}

// The combined case has to be tested first, since either of the single tests below would also
// match it and drop half of the message. The keywords are called new only when some others are
// already tracked.
QString AddKeywordsSheet::statusText(int count, int alreadyTracked)
{
    const QString tracked = tr("%1 already tracked").arg(inflect(alreadyTracked, tr("keyword"), tr("keywords")));
    if (count > 0 && alreadyTracked > 0)
        return tr("%1 ready").arg(inflect(count, tr("new keyword"), tr("new keywords"))) + QStringLiteral(" \u00B7 ")
               + tr("%1 already tracked").arg(alreadyTracked);
    if (count > 0)
        return tr("%1 ready").arg(inflect(count, tr("keyword"), tr("keywords")));
    if (alreadyTracked > 0)
        return tracked;
    return tr("Nothing to add yet");
}

QString AddKeywordsSheet::addButtonTitle(int count)
{
    return count > 0 ? tr("Add %1 & Track").arg(count) : tr("Add & Track");
}

QString AddKeywordsSheet::storefrontChipText() const
{
    return m_flag->text() + QLatin1Char(' ') + m_code->text();
}

// Brings everything that depends on the text up to date from a single parse, so the message,
// colour, icon and button cannot disagree. A refusal takes over the status line and hides the
// icon, but the button depends on the count alone: with two usable phrases and a refusal it stays
// enabled and offers to add 2.
void AddKeywordsSheet::refresh()
{
    const Store::AppStore::KeywordAddition adding = addition();
    const int count = int(adding.newPhrases.size());
    m_placeholder->setVisible(text().isEmpty());
    // Phrases too long to be a search term are named; they are left out of the count.
    m_status->setText(adding.refusal ? *adding.refusal : statusText(count, adding.alreadyTracked));
    // The condition groups as (count > 0 || refusal), so a refusal is shown in medium weight even
    // when the count is 0.
    m_status->setFont(Typography::systemFont(12, count > 0 || adding.refusal ? QFont::Medium : QFont::Normal));
    // The refusal is tested first, so its colour wins over the one for a positive count.
    m_status->setColor(adding.refusal ? ThemeColor(PaletteRole::poor)
                       : count > 0    ? ThemeColor(PaletteRole::good)
                                      : ThemeColor(PaletteRole::tertiary));
    if (count > 0 && !adding.refusal) {
        // Rendered for the screen's pixel ratio so that the 12-point symbol stays sharp on dense
        // displays. It is drawn only when about to be shown; otherwise the hidden label keeps its
        // last image.
        m_statusIcon->setPixmap(QPixmap::fromImage(Symbols::image(QStringLiteral("checkmark.circle.fill"), 12,
                                                                  Palette::good(), devicePixelRatioF())));
    }
    m_statusIcon->setVisible(count > 0 && !adding.refusal);
    m_addButton->setText(addButtonTitle(count));
    m_addButton->setEnabled(count > 0);
    // The title grows and shrinks with the count, so the footer's layout is told to read the
    // button's size hint again.
    m_addButton->updateGeometry();
}

// Updates the chip alone, from the store's current country. The code is put in upper case for
// display only; the flag lookup gets it as stored.
void AddKeywordsSheet::refreshStorefront()
{
    const QString code = m_store.selectedCountry().code;
    m_flag->setText(Model::Country::flag(code));
    m_code->setText(code.toUpper());
}

// Checks the count itself because it is public and can be called without the button, whose
// disabled state would otherwise be the only guard. The suggestions are reset only after the store
// has been given the keywords. If the app is gone, the sheet still closes as accepted but adds
// nothing.
void AddKeywordsSheet::add()
{
    if (phraseCount() == 0)
        return;
    if (m_app) {
        // The store skips tracked phrases, saves, reports and starts measuring on its own.
        m_store.addKeywords(text(), m_app, true, {});
        if (m_resetSuggestions)
            m_resetSuggestions(*m_app);
    }
    accept();
}

void AddKeywordsSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Ready for a paste without a click.
    m_editor->setFocus(Qt::OtherFocusReason);
    // While the window is not yet active, setFocus() only marks the editor to receive the focus
    // later and no FocusIn arrives. Setting the flag by hand makes the border look focused from
    // the first paint.
    m_editorFocused = true;
    m_editorFrame->update();
}

bool AddKeywordsSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        // Return breaks the line; Ctrl+Return presses the default button, as in the footer.
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter on the number pad carries the keypad modifier, so it is masked out before
        // comparing. Ctrl+Enter there matches, while Ctrl+Shift+Return keeps an extra modifier and
        // goes on to the editor.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            if (m_addButton->isEnabled())
                m_addButton->click();
            // Consumed even when the add button is disabled, so the editor never handles this
            // combination itself.
            return true;
        }
    }
    // Focus events are only observed: control falls through to the base class, so the editor still
    // receives them and shows or hides its cursor.
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        m_editorFocused = event->type() == QEvent::FocusIn;
        m_editorFrame->update();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace Velmora::Views
