/*
 * Builds a fixed-size, window-modal form and turns its input into one createTestApp() call on the
 * store. The constructor lays out the header, fields and buttons and connects them: a change of
 * the name goes through updateCreateEnabled(), and a change of the description shows or hides a
 * hint label that lies over the editor. Create runs create(), which trims the name, hands the
 * fields to the store and accepts the dialog, while Cancel rejects it without touching the store.
 * An event filter on the editor's viewport keeps the hint as wide as the text area.
 */
#include "Views/Chrome/CreateTestAppSheet.h"

#include "Store/AppStore.h"
#include "Views/Chrome/SheetParts.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/SheetFrame.h"
#include "Views/Kit/ThemeBinding.h"
#include "Views/Kit/Typography.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Velmora::Views {
namespace {

// Without a parent, the label's own palette stands in as the one the colour is looked up against.
QLabel *styledLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    // Text too: inside an editor's viewport a label draws with the text role.
    bindTextColour(label, themeColourOf(colour, parent ? parent->palette() : label->palette()));
    return label;
}

// A field's caption above its control.
QWidget *field(const QString &caption, QWidget *control, QWidget *parent)
{
    // The parent must not be null, since its palette supplies the caption's colour.
    auto *box = new QWidget(parent);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(styledLabel(caption, Typography::systemFont(11, QFont::Medium),
                             Palette::secondary(parent->palette()), box));
    // The sheet's controls are created without a parent; from here on the box owns the control.
    control->setParent(box);
    v->addWidget(control);
    return box;
}

} // namespace

const QStringList &CreateTestAppSheet::categories()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The names are not translated: the chosen text goes to the store as it stands
    // here.
    static const QStringList list{
        QStringLiteral("Books"),         QStringLiteral("Business"),          QStringLiteral("Developer Tools"),
        QStringLiteral("Education"),     QStringLiteral("Entertainment"),     QStringLiteral("Finance"),
        QStringLiteral("Food & Drink"),  QStringLiteral("Games"),             QStringLiteral("Graphics & Design"),
        QStringLiteral("Health & Fitness"), QStringLiteral("Lifestyle"),      QStringLiteral("Medical"),
        QStringLiteral("Music"),         QStringLiteral("Navigation"),        QStringLiteral("News"),
        QStringLiteral("Photo & Video"), QStringLiteral("Productivity"),      QStringLiteral("Reference"),
        QStringLiteral("Shopping"),      QStringLiteral("Social Networking"), QStringLiteral("Sports"),
        QStringLiteral("Travel"),        QStringLiteral("Utilities"),         QStringLiteral("Weather"),
    };
    return list;
}

// Both the Create button's state and the stored name go through this, so they agree on what is
// blank: "  My App " becomes "My App", and a lone space becomes empty.
QString CreateTestAppSheet::trimmedName(const QString &text)
{
    return trimSpacesAndTabs(text);
}

CreateTestAppSheet::CreateTestAppSheet(Store::Workspace &workspace, QWidget *parent)
    : QDialog(parent)
    , m_store(workspace.store)
    , m_name(new QLineEdit)
    , m_category(new QComboBox)
    , m_description(new QPlainTextEdit)
    , m_cancel(new QPushButton(tr("Cancel")))
    , m_create(new QPushButton(tr("Create")))
{
    setWindowTitle(tr("Create Test App"));
    setWindowModality(Qt::WindowModal);
    makeSheet(this);
    setFixedSize(sheetWidth, sheetHeight);
    setAutoFillBackground(true);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 16, 16, 16);
    headerLayout->setSpacing(3);
    headerLayout->addWidget(
        styledLabel(tr("Create Test App"), Typography::systemFont(15, QFont::Bold), Palette::primary(palette()), header));
    QLabel *intro = styledLabel(tr("Research keywords for an app you haven't published yet. Popularity, difficulty and "
                                   "the ranking apps all work; your own position stays N/A."),
                                Typography::systemFont(12), Palette::secondary(palette()), header);
    intro->setWordWrap(true);
    headerLayout->addWidget(intro);
    root->addWidget(header);
    root->addWidget(sheetDivider(this));

    auto *form = new QWidget(this);
    auto *formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(16, 16, 16, 16);
    formLayout->setSpacing(14);
    m_name->setPlaceholderText(tr("My App"));
    m_name->setAccessibleName(tr("App name"));
    m_name->setFont(Typography::systemFont(13));
    formLayout->addWidget(field(tr("Name"), m_name, form));
    m_category->addItems(categories());
    // The text must match one of categories() exactly; without a match the picker would stay on
    // its first entry, "Books".
    m_category->setCurrentText(QStringLiteral("Entertainment"));
    m_category->setFont(Typography::systemFont(13));
    formLayout->addWidget(field(tr("Category"), m_category, form));
    m_description->setFont(Typography::systemFont(12));
    m_description->setAccessibleName(tr("Description"));
    // The hint sits where the first line begins and wraps like the text will.
    m_placeholder = styledLabel(
        tr("e.g. Find what to watch across streaming services, get personalized movie and TV recommendations."),
        Typography::systemFont(12), Palette::tertiary(palette()), m_description->viewport());
    m_placeholder->setWordWrap(true);
    // Clicks on the hint have to reach the editor beneath it, to give it focus and place the
    // cursor.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->setContentsMargins(1, 0, 1, 0);
    m_placeholder->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The hint belongs to no layout, so eventFilter() has to follow the viewport's size for it.
    m_description->viewport()->installEventFilter(this);
    m_description->setFixedHeight(80);
    // Tab moves on to the next control instead of typing a tab character into the description.
    m_description->setTabChangesFocus(true);
    formLayout->addWidget(field(tr("What it does (optional)"), m_description, form));
    formLayout->addWidget(styledLabel(tr("A short description makes keyword and competitor suggestions far more relevant."),
                                      Typography::systemFont(11), Palette::tertiary(palette()), form));
    formLayout->addStretch(1);
    root->addWidget(form, 1);
    root->addWidget(sheetDivider(this));

    auto *buttons = new QWidget(this);
    auto *buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(16, 16, 16, 16);
    buttonsLayout->addStretch(1);
    m_cancel->setParent(buttons);
    m_create->setParent(buttons);
    // An auto-default button takes over the Enter key while it has focus. With that off for
    // Cancel, Create stays the default button and Enter in the name field triggers it.
    m_cancel->setAutoDefault(false);
    m_create->setDefault(true);
    // Prominent while enabled; a disabled Create keeps the style's disabled look.
    bindColour(m_create, QPalette::Button, PaletteRole::accent, false);
    bindColour(m_create, QPalette::ButtonText, QColor(Qt::white), false);
    buttonsLayout->addWidget(m_cancel);
    buttonsLayout->addWidget(m_create);
    root->addWidget(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, this, &CreateTestAppSheet::create);
    // textChanged also fires when code sets the text, so the button stays right for a name that
    // was not typed.
    connect(m_name, &QLineEdit::textChanged, this, &CreateTestAppSheet::updateCreateEnabled);
    connect(m_description, &QPlainTextEdit::textChanged, this,
            [this] { m_placeholder->setVisible(m_description->toPlainText().isEmpty()); });
    // No textChanged has fired yet, so the disabled state for the empty name has to be set once by
    // hand.
    updateCreateEnabled();
    m_name->setFocus();
}

bool CreateTestAppSheet::isShowingDescriptionPlaceholder() const
{
    // Asks for the label's own hidden flag, not isVisible(), which would be false for as long as
    // the sheet itself is not on screen.
    return !m_placeholder->isHidden();
}

bool CreateTestAppSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_description->viewport() && event->type() == QEvent::Resize) {
        const QRect area = m_description->viewport()->rect();
        // The editor's text starts inside the document margin, so the hint is inset by the same
        // amount at the left, top and right. With a margin of 4, a viewport of 400 by 76 gives a
        // label at (4, 4) of 392 by 72.
        const int margin = int(m_description->document()->documentMargin());
        m_placeholder->setGeometry(area.adjusted(margin, margin, -margin, 0));
    }
    // The resize is only observed, not consumed, so the editor still handles it.
    return QDialog::eventFilter(watched, event);
}

void CreateTestAppSheet::updateCreateEnabled()
{
    m_create->setEnabled(!trimmedName(m_name->text()).isEmpty());
}

void CreateTestAppSheet::create()
{
    const QString name = trimmedName(m_name->text());
    // The button is disabled for a blank name, but this method is public and can be called without
    // it.
    if (name.isEmpty())
        return;
    // Only the name is trimmed; the description goes on exactly as typed, and may be empty.
    m_store.createTestApp(name, m_category->currentText(), m_description->toPlainText());
    accept();
}

} // namespace Velmora::Views
