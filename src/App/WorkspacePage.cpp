#include "App/WorkspacePage.h"


#include "Model/Keyword.h"
#include "Store/AppStore.h"
#include "Views/Chrome/GuiKeywordClipboard.h"
#include "Views/Chrome/MainToolbar.h"
#include "Views/Keywords/KeywordTableView.h"
#include "Views/Keywords/KeywordWorkspace.h"
#include "Views/Keywords/TermKeywordsSheet.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Listing/AppRatingView.h"
#include "Views/Market/AggregateView.h"
#include "Views/Market/CompetitorsTableView.h"
#include "Views/Rankings/RankingForView.h"
#include "Views/SearchAds/PushToAdsSheet.h"
#include "Views/Trending/TrendingView.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace Velmora::App {

namespace {

// The line under the toolbar row, in the separator tint of the palette (it follows the appearance).
class ToolbarHairline final : public QWidget
{
public:
    explicit ToolbarHairline(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Views::Palette::withOpacity(Views::Palette::primary(palette()), 0.12));
    }
};

// Holds the search field in the toolbar row: it asks for its full width but gives way first when
// the row is short (during a refresh, in a narrow window), down to the width its placeholder
// needs, so the toolbar never widens the window on its own.
class SearchFieldSlot final : public QWidget
{
public:
    SearchFieldSlot(QLineEdit *field, int width, QWidget *parent) : QWidget(parent), m_field(field), m_width(width)
    {
        field->setParent(this);
        field->setMinimumWidth(collapsedWidth);
        m_glass = field->addAction(QIcon(), QLineEdit::LeadingPosition);
        // The glass only marks the field; a reader hears the field's own name.
        for (QObject *object : m_glass->associatedObjects()) {
            if (auto *button = qobject_cast<QWidget *>(object); button && button != field)
                button->setAccessibleName(field->placeholderText());
        }
        tintGlass();
        setMaximumWidth(width);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // Still a field when it gives way: the glass and the start of its placeholder.
    static constexpr int collapsedWidth = 120;

    QSize sizeHint() const override { return QSize(m_width, m_field->sizeHint().height()); }
    QSize minimumSizeHint() const override
    {
        // The whole placeholder beside the glass, with the frame's padding either side.
        const QMargins margins = m_field->textMargins();
        const int placeholder = m_field->fontMetrics().horizontalAdvance(m_field->placeholderText()) + margins.left()
                                + margins.right() + 12 + 22 * int(m_field->actions().size());
        return QSize(std::max(collapsedWidth, placeholder), m_field->sizeHint().height());
    }

protected:
    void resizeEvent(QResizeEvent *) override { m_field->setGeometry(rect()); }
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            tintGlass();
    }

private:
    // The magnifying glass in the secondary tint of the current appearance.
    void tintGlass()
    {
        m_glass->setIcon(QIcon(QPixmap::fromImage(Views::Symbols::image(
            QStringLiteral("magnifyingglass"), 14, Views::Palette::secondary(palette()), devicePixelRatioF()))));
    }

    QLineEdit *m_field;
    QAction *m_glass = nullptr;
    int m_width;
};

// The toolbar row asks for no more width than the page below it needs: a toolbar that briefly
// grows (a refresh shows its spinner and progress) squeezes its spacing instead of widening the
// window for good.
class ToolbarRow final : public QWidget
{
public:
    explicit ToolbarRow(QWidget *parent) : QWidget(parent) {}
    void setWidthCap(QWidget *page) { m_page = page; }

    QSize minimumSizeHint() const override
    {
        QSize hint = QWidget::minimumSizeHint();
        if (m_page && m_page->minimumWidth() > 0)
            hint.setWidth(std::min(hint.width(), m_page->minimumWidth()));
        return hint;
    }

private:
    QPointer<QWidget> m_page;
};

} // namespace

WorkspacePage::WorkspacePage(Store::Workspace &workspace, Actions actions, QWidget *parent, bool adsScreens)
    : QWidget(parent),
      m_clipboard(std::make_shared<Views::GuiKeywordClipboard>())
{
    setObjectName(QStringLiteral("keywordWorkspacePage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *toolbarRow = new ToolbarRow(this);
    m_toolbarRow = toolbarRow;
    m_toolbarRow->setObjectName(QStringLiteral("toolbarRow"));
    auto *row = new QHBoxLayout(m_toolbarRow);
    row->setContentsMargins(0, 0, 10, 0);
    row->setSpacing(0);
    m_toolbar = new Views::MainToolbar(
        workspace, {actions.onAddKeywords, actions.onShowSuggestions, actions.onShowASAReport, actions.onExplore},
        m_toolbarRow);
    m_toolbar->setClipboard(m_clipboard);
    row->addWidget(m_toolbar, 1);

    m_workspace = new Views::KeywordWorkspace(
        workspace, *m_clipboard,
        {actions.onAddKeywords, actions.onShowSuggestions, actions.onOpenKeyword, actions.onExtractCompetitor}, this);
    // "Extract Competitor Keywords" mines the phrases of the apps ranking for the row's term.
    Store::Workspace *stores = &workspace;
    m_workspace->table()->setTermSheetFactory([stores](Model::Keyword *keyword, QWidget *parent) -> QDialog * {
        return new Views::TermKeywordsSheet(*stores, stores->store.selectedApp(), keyword->text(), parent);
    });
    // The pages other libraries own: "Ranking For" re-keys itself on the app's sweep key,
    // "Trending" and "Competitors" on the app's key, "Your Space" on its space key and "App Rating"
    // on the app's report key, as the workspace keeps a page while its app stays.
    const auto openKeyword = actions.onOpenKeyword;
    const std::shared_ptr<Store::KeywordClipboard> clipboard = m_clipboard;
    QPointer<Views::KeywordWorkspace> keywords = m_workspace;
    m_workspace->setPageFactory([stores, openKeyword, clipboard, keywords](Views::KeywordWorkspace::Page page,
                                                                           Model::TrackedApp *app,
                                                                           QWidget *parent) -> QWidget * {
        if (page == Views::KeywordWorkspace::Page::ranking)
            return new Views::RankingForView(*stores, app, openKeyword, parent);
        if (page == Views::KeywordWorkspace::Page::trending)
            return new Views::TrendingView(*stores, clipboard, app, parent);
        if (page == Views::KeywordWorkspace::Page::rating)
            return new Views::AppRatingView(*stores, app, parent);
        if (page == Views::KeywordWorkspace::Page::aggregate)
            return new Views::AggregateView(*stores, app, parent);
        if (page == Views::KeywordWorkspace::Page::competitors) {
            return new Views::CompetitorsTableView(*stores, app, [keywords](const Research::Competitor &competitor) {
                if (keywords && keywords->actions().onExtractCompetitor)
                    keywords->actions().onExtractCompetitor(competitor);
            }, parent);
        }
        return nullptr;
    });
    if (adsScreens) {
        m_workspace->table()->setAdsSheetFactory([stores](const QStringList &terms, QWidget *parent) -> QDialog * {
            return new Views::PushToAdsSheet(*stores, terms, stores->store.selectedApp(), parent);
        });
    }

    // The search field is the workspace's own (bound to the store's search text); it sits at the
    // trailing end of the toolbar, where a window's search field goes.
    QLineEdit *search = m_workspace->searchField();
    auto *slot = new SearchFieldSlot(search, searchFieldWidth, m_toolbarRow);
    toolbarRow->setWidthCap(m_workspace);
    search->show();
    row->addWidget(slot, 0, Qt::AlignVCenter);

    column->addWidget(m_toolbarRow);
    column->addWidget(new ToolbarHairline(this));
    column->addWidget(m_workspace, 1);
}

WorkspacePage::~WorkspacePage()
{
    // The views read the sources and the clipboard until they are gone.
    delete m_workspace;
    delete m_toolbarRow;
}

QLineEdit *WorkspacePage::searchField() const
{
    return m_workspace->searchField();
}

void WorkspacePage::focusSearchField()
{
    QLineEdit *search = searchField();
    if (!search->isVisibleTo(window()))
        return;
    search->setFocus(Qt::ShortcutFocusReason);
    search->selectAll();
}

} // namespace Velmora::App
