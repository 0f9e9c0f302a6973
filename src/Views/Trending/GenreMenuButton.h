#pragma once

#include "Model/AppGenre.h"

#include <QAbstractButton>
#include <QList>

class QMenu;

namespace Velmora::Views {

class WorkspaceMenuLabel;

// The genre pull-down of the top charts page: its label shows the current genre with its symbol;
// its menu lists every genre, the current one marked with a check mark in place of its symbol.
class GenreMenuButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GenreMenuButton)

public:
    struct Item
    {
        Model::AppGenre genre;
        // The genre's own symbol, or "checkmark" for the current genre.
        QString symbol;
        bool operator==(const Item &) const = default;
    };

    explicit GenreMenuButton(const Model::AppGenre &genre, QWidget *parent = nullptr);

    static QList<Item> menuItems(const Model::AppGenre &current);

    const Model::AppGenre &genre() const { return m_genre; }
    // Shows another genre without reporting it.
    void setGenre(const Model::AppGenre &genre);
    // The menu as it would open now (built on the spot).
    QMenu *menu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // A menu item chose this genre (also when it was current already).
    void genreChosen(const Model::AppGenre &genre);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void openMenu();

    Model::AppGenre m_genre;
    WorkspaceMenuLabel *m_label = nullptr;
    QMenu *m_menu;
    QWidget *m_focusRing;
};

} // namespace Velmora::Views
