#pragma once

#include "Model/AppGenre.h"
#include "Store/Workspace.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace Velmora::Views {

// The categories page: the overview of every category, or the explorer of the one the user opened
// there, whose back button returns to a fresh overview.
class CategoriesRoot final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoriesRoot)

public:
    explicit CategoriesRoot(Store::Workspace &workspace, QWidget *parent = nullptr);

    const std::optional<Model::AppGenre> &drilled() const { return m_drilled; }
    // Opens the genre's explorer (none: the overview), replacing the page shown.
    void setDrilled(std::optional<Model::AppGenre> genre);
    QWidget *page() const { return m_page; }

private:
    void rebuild();

    Store::Workspace &m_workspace;
    std::optional<Model::AppGenre> m_drilled;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_page;
};

} // namespace Velmora::Views
