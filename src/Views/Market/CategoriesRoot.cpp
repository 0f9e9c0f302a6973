/*
 * Keeps one child page in a marginless column, either the overview of all categories or the
 * explorer of one, and m_drilled decides which. Each page gets a callback that ends in setDrilled,
 * which stores the choice and rebuilds. No page is reused, so what a page holds by itself is lost
 * at the switch.
 */
#include "Views/Market/CategoriesRoot.h"

#include "Views/Market/CategoryExplorerView.h"
#include "Views/Market/CategoryOverviewView.h"

#include <QVBoxLayout>

namespace Velmora::Views {

CategoriesRoot::CategoriesRoot(Store::Workspace &workspace, QWidget *parent) : QWidget(parent), m_workspace(workspace)
{
    setObjectName(QStringLiteral("categoriesPage"));
    setMinimumSize(CategoryOverviewView::minimumWidth, CategoryOverviewView::minimumHeight);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    rebuild();
}

void CategoriesRoot::setDrilled(std::optional<Model::AppGenre> genre)
{
    m_drilled = std::move(genre);
    rebuild();
}

void CategoriesRoot::rebuild()
{
    // The old page goes later: the switch comes from one of its own controls, still on the stack.
    if (m_page) {
        m_page->hide();
        m_column->removeWidget(m_page);
        m_page->deleteLater();
    }
    // The pages call back through a guarded pointer, so a callback that fires after this widget is
    // gone does nothing.
    QPointer<CategoriesRoot> self(this);
    if (m_drilled) {
        m_page = new CategoryExplorerView(m_workspace, *m_drilled, [self] {
            if (self)
                self->setDrilled(std::nullopt);
        }, this);
    } else {
        m_page = new CategoryOverviewView(m_workspace, [self](const Model::AppGenre &genre) {
            if (self)
                self->setDrilled(genre);
        }, this);
    }
    m_column->addWidget(m_page);
    m_page->show();
    m_page->setFocus(Qt::OtherFocusReason);
}

} // namespace Velmora::Views
