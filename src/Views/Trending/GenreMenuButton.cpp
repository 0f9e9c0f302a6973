/*
 * Provides a button that paints nothing itself: one child draws the label and another the focus
 * ring, both covering the whole button and letting the mouse through to it. A click builds the
 * menu afresh and opens it below the button. Choosing an item runs setGenre() and then emits
 * genreChosen, while a direct setGenre() call emits nothing. The button's size is that of its
 * current label.
 */
#include "Views/Trending/GenreMenuButton.h"

#include "Views/Kit/FocusRing.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/WorkspaceMenuLabel.h"

#include <QFocusEvent>
#include <QMenu>
#include <QPainter>

namespace Velmora::Views {

namespace {

// The keyboard focus ring, laid over the label.
class GenreFocusRing final : public QWidget
{
public:
    explicit GenreFocusRing(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Palette::withOpacity(Palette::accent(palette()), 0.6), 2));
        // The pen is 2 wide and centred on its path, so an inset of 1 keeps the whole stroke
        // inside the widget: at 100 by 28 the path measures 98 by 26.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    }
};

} // namespace

// The ring must exist before setGenre() runs in the body, since that call raises it. The label is
// still null then, which makes the first delete harmless.
GenreMenuButton::GenreMenuButton(const Model::AppGenre &genre, QWidget *parent)
    : QAbstractButton(parent), m_menu(new QMenu(this)), m_focusRing(new GenreFocusRing(this))
{
    // Takes focus by the Tab key but not by a click.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setGenre(genre);
    connect(this, &QAbstractButton::clicked, this, &GenreMenuButton::openMenu);
}

QList<GenreMenuButton::Item> GenreMenuButton::menuItems(const Model::AppGenre &current)
{
    QList<Item> items;
    for (const Model::AppGenre &genre : Model::AppGenre::all())
        items.append({genre, genre == current ? QStringLiteral("checkmark") : genre.symbol});
    return items;
}

void GenreMenuButton::setGenre(const Model::AppGenre &genre)
{
    m_genre = genre;
    setAccessibleName(genre.name);
    // The label draws one symbol for its life: a new genre gets a new label.
    delete m_label;
    m_label = new WorkspaceMenuLabel(genre.name, genre.symbol, this);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setGeometry(rect());
    // A child added to a visible parent stays hidden until shown, and it lands above its siblings,
    // so the ring has to be raised again after it.
    m_label->show();
    m_focusRing->raise();
    // The size policy is fixed, so the layout must ask for the size hint again when the name gets
    // longer or shorter.
    updateGeometry();
}

QMenu *GenreMenuButton::menu()
{
    // Starting over gives the check mark, tint and pixel density of this moment; clear() also
    // deletes the menu's earlier actions together with their connections.
    m_menu->clear();
    const qreal dpr = devicePixelRatioF();
    const QColor tint = Palette::primary(palette());
    for (const Item &item : menuItems(m_genre)) {
        QAction *action = m_menu->addAction(QIcon(QPixmap::fromImage(Symbols::image(item.symbol, 14, tint, dpr))),
                                            item.genre.name);
        // The loop's item is gone by the time the action is triggered, so the handler keeps its
        // own copy.
        const Model::AppGenre genre = item.genre;
        connect(action, &QAction::triggered, this, [this, genre] {
            // Runs before the signal, so a receiver that reads genre() already finds the new one.
            setGenre(genre);
            emit genreChosen(genre);
        });
    }
    return m_menu;
}

void GenreMenuButton::openMenu()
{
    menu()->popup(mapToGlobal(QPoint(0, height() + 2)));
}

QSize GenreMenuButton::sizeHint() const
{
    return m_label ? m_label->sizeHint() : QSize();
}

void GenreMenuButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    if (m_label)
        m_label->setGeometry(rect());
    m_focusRing->setGeometry(rect());
}

// QAbstractButton leaves this pure virtual, so the override must stay.
void GenreMenuButton::paintEvent(QPaintEvent *)
{
    // The label paints the control.
}

void GenreMenuButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    m_focusRing->setVisible(FocusRing::isKeyboardReason(event->reason()));
}

void GenreMenuButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    m_focusRing->hide();
}

} // namespace Velmora::Views
