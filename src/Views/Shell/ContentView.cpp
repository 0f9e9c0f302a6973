/*
 * Builds the workspace frame as a two-column splitter and fills it with widgets and dialogs made
 * by the factories in `m_parts`. Store signals drive the page side: a page change rebuilds the
 * detail column, a selection change may offer the tour. Controls act through closures handed to
 * the factories, which end in `setActiveSheet`, `setExtractCompetitor` or `setDetailKeyword`;
 * these setters replace what is open, update the state and then emit the change signal. The first
 * show runs `appear`, which starts the store's warm-up and picks the guided setup or the tour.
 * Closures that can outlive the frame hold it through a `QPointer`.
 */
#include "Views/Shell/ContentView.h"

#include "Model/AppSettings.h"
#include "Model/Country.h"
#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Model/UserDefaults.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/SheetFrame.h"
#include "Views/Shell/FirstRunDecision.h"
#include "Views/Shell/NotificationCenter.h"

#include <QCoreApplication>
#include <QDialog>
#include <QSplitter>
#include <QTimer>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace Velmora::Views {

namespace {

// The split view's divider: a hairline in the separator tint of the palette.
class HairlineHandle final : public QSplitterHandle
{
public:
    HairlineHandle(Qt::Orientation orientation, QSplitter *parent) : QSplitterHandle(orientation, parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The colour is read from the palette at paint time, so no tint is cached that could go
        // stale.
        p.fillRect(rect(), Palette::withOpacity(Palette::primary(palette()), 0.12));
    }
};

class HairlineSplitter final : public QSplitter
{
public:
    HairlineSplitter(Qt::Orientation orientation, QWidget *parent) : QSplitter(orientation, parent) {}

protected:
    // `QSplitter` calls this itself for the widgets it takes in, so the hairline needs no further
    // wiring.
    QSplitterHandle *createHandle() override { return new HairlineHandle(orientation(), this); }
};

// A horizontal hairline under the toolbar row; it follows the palette as the appearance changes.
class Hairline final : public QWidget
{
public:
    explicit Hairline(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Palette::withOpacity(Palette::primary(palette()), 0.12));
    }
};

// A sheet that has nothing to show (its app is missing); Escape still closes it.
QDialog *emptySheet(QWidget *parent)
{
    // Returned unopened: the caller sets modality and deletion and connects `finished`, as for a
    // factory's dialog.
    auto *dialog = new QDialog(parent);
    dialog->setFixedSize(480, 300);
    makeSheet(dialog);
    return dialog;
}

} // namespace

ContentView::ContentView(Store::Workspace &workspace, Parts parts, QWidget *parent)
    : QWidget(parent), m_store(workspace.store), m_parts(std::move(parts))
{
    // `defaults()` dereferences this pointer unchecked, so it must be filled before anything reads
    // a first-run flag.
    if (!m_parts.defaults)
        m_parts.defaults = Model::UserDefaults::standard();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new HairlineSplitter(Qt::Horizontal, this);
    // Dragging the divider stops at the minimum width; hiding the sidebar goes through
    // `setSidebarVisible`.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);
    layout->addWidget(m_splitter);

    m_sidebarColumn = new QWidget(m_splitter);
    m_sidebarColumn->setObjectName(QStringLiteral("sidebarColumn"));
    m_sidebarColumn->setMinimumWidth(sidebarMinimumWidth);
    m_sidebarColumn->setMaximumWidth(sidebarMaximumWidth);
    auto *sidebarLayout = new QVBoxLayout(m_sidebarColumn);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    if (m_parts.sidebar) {
        // A factory may return null; the column then stays empty but keeps its place in the
        // splitter.
        if (QWidget *sidebar = m_parts.sidebar(sidebarActions(), m_sidebarColumn))
            sidebarLayout->addWidget(sidebar);
    }

    m_detailColumn = new QWidget(m_splitter);
    m_detailColumn->setObjectName(QStringLiteral("detailColumn"));
    m_detailLayout = new QVBoxLayout(m_detailColumn);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    m_detailLayout->setSpacing(0);

    // The order fixes the indexes used below: 0 is the sidebar, 1 the detail column.
    m_splitter->addWidget(m_sidebarColumn);
    m_splitter->addWidget(m_detailColumn);
    // With stretch 0 against 1, extra window width goes to the page and the sidebar keeps its own.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // Gives 270 and 910. The splitter adjusts these to the width it really has.
    m_splitter->setSizes({sidebarIdealWidth, 1180 - sidebarIdealWidth});

    // Nothing is on screen yet, so this first build sees no sidebar width to restore and leaves
    // the sizes above alone.
    rebuildDetail();
    m_hadSelectedApp = m_store.selectedApp() != nullptr;

    connect(&m_store, &Store::AppStore::globalPageChanged, this, &ContentView::rebuildDetail);
    connect(&m_store, &Store::AppStore::selectedAppChanged, this, &ContentView::onSelectionChanged);
    connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this, [this](const QString &name) {
        if (name == NotificationCenter::showTutorial)
            showTutorial();
    });
}

ContentView::~ContentView() = default;

Model::UserDefaults &ContentView::defaults() const
{
    return *m_parts.defaults;
}

bool ContentView::onboardingCompleted() const
{
    // A flag that was never written counts as false.
    return defaults().boolValue(onboardingCompletedKey).value_or(false);
}

bool ContentView::tutorialSeen() const
{
    return defaults().boolValue(tutorialSeenKey).value_or(false);
}

std::function<void()> ContentView::opener(WorkspaceSheet sheet)
{
    // A sheet with no view yet gets no action, so its controls show as unavailable.
    const auto factory = m_parts.sheets.find(sheet);
    // A missing entry and an empty function mean the same here, and `setActiveSheet` applies the
    // same test. The check is made when the action is built, not when it is called.
    if (factory == m_parts.sheets.end() || !factory->second)
        return {};
    QPointer<ContentView> self(this);
    return [self, sheet] {
        if (self)
            self->setActiveSheet(sheet);
    };
}

ContentView::SidebarActions ContentView::sidebarActions()
{
    // Filled by position, so the order must match the fields of `SidebarActions`.
    return {opener(WorkspaceSheet::addApp), opener(WorkspaceSheet::createTestApp), opener(WorkspaceSheet::ideaLab)};
}

ContentView::WorkspaceActions ContentView::workspaceActions()
{
    QPointer<ContentView> self(this);
    WorkspaceActions actions;
    actions.onAddKeywords = opener(WorkspaceSheet::addKeywords);
    actions.onShowSuggestions = opener(WorkspaceSheet::suggestions);
    // Set without a condition: the overlay opens even when no `keywordDetail` factory is given,
    // with a card of default size.
    actions.onOpenKeyword = [self](Model::Keyword *keyword) {
        if (self)
            self->setDetailKeyword(keyword);
    };
    actions.onShowASAReport = opener(WorkspaceSheet::asaReport);
    actions.onExplore = opener(WorkspaceSheet::explore);
    if (m_parts.competitorSheet) {
        actions.onExtractCompetitor = [self](const Research::Competitor &competitor) {
            if (self)
                self->setExtractCompetitor(competitor);
        };
    }
    return actions;
}

void ContentView::rebuildDetail()
{
    // A page is built afresh each time it is chosen, as the store's page decides. The old one goes
    // later: the change may come from one of its own controls, still on the stack.
    // The sidebar keeps the width it has: a page that needs less room than the one before must not
    // widen it back towards its ideal width, nor the next page narrow it again.
    const int sidebarWidth = m_sidebarColumn->isVisible() ? m_sidebarColumn->width() : 0;
    // Hiding the old widgets and taking them out of the layout frees their space at once, while
    // deletion waits for the event loop.
    for (QWidget *old : {m_toolbar.data(), m_detail.data()}) {
        if (old) {
            old->hide();
            m_detailLayout->removeWidget(old);
            old->deleteLater();
        }
    }
    // Cleared now, so that `toolbarWidget()` and `detailWidget()` never hand out a widget that is
    // about to be deleted.
    m_toolbar = nullptr;
    m_detail = nullptr;
    QWidget *detail = nullptr;
    // A global page fills the column alone; the toolbar row belongs to the keyword workspace.
    if (const auto page = m_store.globalPage()) {
        const auto factory = m_parts.pages.find(*page);
        if (factory != m_parts.pages.end() && factory->second)
            detail = factory->second(m_detailColumn);
    } else {
        if (m_parts.toolbar) {
            if (QWidget *toolbar = m_parts.toolbar(workspaceActions(), m_detailColumn)) {
                // The toolbar row and its hairline come and go together.
                m_toolbar = new QWidget(m_detailColumn);
                m_toolbar->setObjectName(QStringLiteral("toolbarRow"));
                auto *row = new QVBoxLayout(m_toolbar);
                row->setContentsMargins(0, 0, 0, 0);
                row->setSpacing(0);
                // The factory built the toolbar as a child of the detail column. Under the row it
                // is hidden and deleted together with `m_toolbar`.
                toolbar->setParent(m_toolbar);
                row->addWidget(toolbar);
                row->addWidget(new Hairline(m_toolbar));
                m_detailLayout->addWidget(m_toolbar);
            }
        }
        if (m_parts.keywordWorkspace)
            detail = m_parts.keywordWorkspace(workspaceActions(), m_detailColumn);
    }
    // Reached when a page has no factory or its factory returned null, so the column always holds
    // a widget.
    if (!detail) {
        detail = new QWidget(m_detailColumn);
        detail->setObjectName(QStringLiteral("emptyPage"));
        detail->setBackgroundRole(QPalette::Base);
        detail->setAutoFillBackground(true);
    }
    m_detail = detail;
    m_detailLayout->addWidget(detail, 1);
    // Zero means the sidebar was not visible, so there is no width to keep. With a splitter of
    // 1180, a handle of 1 and a sidebar of 300, the sizes become 300 and 879.
    if (sidebarWidth > 0)
        m_splitter->setSizes({sidebarWidth, std::max(0, m_splitter->width() - sidebarWidth - m_splitter->handleWidth())});
}

void ContentView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_appeared)
        appear();
}

void ContentView::appear()
{
    if (m_appeared)
        return;
    // Set before the work starts, so a show event arriving during these steps cannot run them
    // twice.
    m_appeared = true;
    m_store.startGlobalWarmup();
    m_store.warmSelectedApp();
    const bool hasApp = m_store.selectedApp() != nullptr;
    m_hadSelectedApp = hasApp;
    if (FirstRunDecision::onAppear(onboardingCompleted(), hasApp) == FirstRunDecision::OnAppear::showGuidedSetup) {
        presentGuidedSetup();
        // The tour is not lost: once an app gets selected after the setup, `onSelectionChanged`
        // offers it.
        return;
    }
    maybeShowTutorial();
}

void ContentView::onSelectionChanged()
{
    const bool hasApp = m_store.selectedApp() != nullptr;
    // What counts is going from no app to some app. None to A offers the tour, A to B stops here,
    // and A to none just records the loss.
    if (hasApp == m_hadSelectedApp)
        return;
    m_hadSelectedApp = hasApp;
    if (m_appeared && hasApp)
        maybeShowTutorial();
}

// Callers must guard their step against a destroyed frame. The default timer is bound to the
// application object, so it still fires after the frame is gone.
void ContentView::later(std::chrono::milliseconds delay, std::function<void()> step)
{
    if (m_parts.schedule) {
        m_parts.schedule(delay, std::move(step));
        return;
    }
    QTimer::singleShot(delay, QCoreApplication::instance(), std::move(step));
}

void ContentView::maybeShowTutorial()
{
    if (!FirstRunDecision::shouldWaitForTutorial(tutorialSeen(), m_showingTutorial, m_store.selectedApp() != nullptr))
        return;
    // The wait outlives nothing: it reads the frame's state as it is when the wait ends.
    QPointer<ContentView> self(this);
    // The state is read again after the wait, since a sheet or the tour command may have opened
    // something during the 450 ms.
    later(tutorialDelay, [self] {
        if (self
            && FirstRunDecision::shouldShowTutorialAfterWait(self->tutorialSeen(), self->m_showingTutorial,
                                                             self->m_activeSheet))
            self->presentTutorial();
    });
}

void ContentView::showTutorial()
{
    if (!m_showingTutorial)
        presentTutorial();
}

void ContentView::presentTutorial()
{
    m_showingTutorial = true;
    emit firstRunStateChanged();
    if (!m_parts.tutorial)
        return;
    QDialog *dialog = m_parts.tutorial(this);
    if (!dialog)
        return;
    m_tutorialDialog = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // `finished` comes for accepting and rejecting alike, so skipping the tour also marks it as
    // seen.
    connect(dialog, &QDialog::finished, this, [this] {
        m_showingTutorial = false;
        defaults().setValue(tutorialSeenKey, true);
        emit firstRunStateChanged();
    });
    // `open()` returns at once; the outcome arrives through `finished`, which is why the
    // connection is made first.
    dialog->open();
}

void ContentView::presentGuidedSetup()
{
    m_showingGuidedSetup = true;
    emit firstRunStateChanged();
    if (!m_parts.guidedSetup)
        return;
    // This local is passed by reference and ends with this method, so a factory that needs it
    // later must copy it.
    const Model::Country storefront = Model::Country::lookup(m_store.settings().defaultCountryCode());
    QPointer<ContentView> self(this);
    QDialog *dialog = m_parts.guidedSetup(
        storefront,
        [self] {
            // `m_guidedSetupDialog` is assigned after the factory returns, so a call made while
            // the dialog is being built does nothing. Later, accepting leads through `finished` to
            // `guidedSetupClosed`.
            if (self && self->m_guidedSetupDialog)
                self->m_guidedSetupDialog->accept();
        },
        this);
    if (!dialog)
        return;
    m_guidedSetupDialog = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::finished, this, &ContentView::guidedSetupClosed);
    dialog->open();
}

void ContentView::guidedSetupClosed()
{
    // Any way of closing the guided setup completes it, and the add-app sheet follows.
    m_showingGuidedSetup = false;
    defaults().setValue(onboardingCompletedKey, true);
    emit firstRunStateChanged();
    QPointer<ContentView> self(this);
    // Without an add-app factory the step is harmless: `setActiveSheet` falls back to no sheet.
    later(addAppDelay, [self] {
        if (self)
            self->setActiveSheet(WorkspaceSheet::addApp);
    });
}

void ContentView::setActiveSheet(std::optional<WorkspaceSheet> sheet)
{
    if (sheet == m_activeSheet)
        return;
    if (QDialog *old = m_sheetDialog.data()) {
        // Clearing the pointer and cutting the connection before `close()` keep the old sheet's
        // `finished` from being taken for a dismissal. Replacing a sheet thus emits one
        // `activeSheetChanged`, not two.
        m_sheetDialog = nullptr;
        disconnect(old, nullptr, this, nullptr);
        old->close();
        old->deleteLater();
    }
    m_activeSheet = sheet;
    if (sheet) {
        QDialog *dialog = nullptr;
        const auto factory = m_parts.sheets.find(*sheet);
        if (factory != m_parts.sheets.end() && factory->second) {
            Model::TrackedApp *app = m_store.selectedApp();
            // A sheet that needs an app never gets null: it is swapped for the empty sheet. The
            // other sheets are always passed null, even when an app is selected.
            if (needsSelectedApp(*sheet) && !app)
                dialog = emptySheet(this);
            else
                dialog = factory->second(needsSelectedApp(*sheet) ? app : nullptr, this);
        }
        if (dialog) {
            m_sheetDialog = dialog;
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setWindowModality(Qt::WindowModal);
            connect(dialog, &QDialog::finished, this, [this, dialog] { sheetFinished(dialog); });
            dialog->open();
        } else {
            // Nothing to present yet for this sheet: the request ends at once.
            m_activeSheet = std::nullopt;
        }
    }
    // Emitted after the state has settled. A request for a sheet without a view still emits, with
    // `activeSheet()` back at none.
    emit activeSheetChanged();
}

void ContentView::setExtractCompetitor(const std::optional<Research::Competitor> &competitor)
{
    // Unlike `setActiveSheet`, there is no early return for an equal value: asking for the same
    // competitor again rebuilds its sheet.
    if (QDialog *old = m_competitorDialog.data()) {
        m_competitorDialog = nullptr;
        disconnect(old, nullptr, this, nullptr);
        old->close();
        old->deleteLater();
    }
    m_extractCompetitor = competitor;
    if (competitor && m_parts.competitorSheet) {
        Model::TrackedApp *app = m_store.selectedApp();
        QDialog *dialog = app ? m_parts.competitorSheet(app, *competitor, this) : emptySheet(this);
        m_competitorDialog = dialog;
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        connect(dialog, &QDialog::finished, this, [this, dialog] {
            // Ignores a dialog that has since been replaced, so it cannot clear its successor's
            // state.
            if (dialog != m_competitorDialog.data())
                return;
            m_competitorDialog = nullptr;
            m_extractCompetitor = std::nullopt;
            emit extractCompetitorChanged();
        });
        dialog->open();
    } else {
        m_extractCompetitor = std::nullopt;
    }
    emit extractCompetitorChanged();
}

void ContentView::sheetFinished(QDialog *dialog)
{
    if (dialog != m_sheetDialog.data())
        return;
    // The dialog deletes itself on close, so dropping the pointer is enough.
    m_sheetDialog = nullptr;
    m_activeSheet = std::nullopt;
    emit activeSheetChanged();
}

Model::Keyword *ContentView::detailKeyword() const
{
    return m_detailKeyword.data();
}

void ContentView::setDetailKeyword(Model::Keyword *keyword)
{
    // Comparing keywords alone would not do. When the open keyword is destroyed, the `QPointer` is
    // already null as `destroyed` arrives, so null equals null while the card is still up; the
    // overlay test lets the call go on and dismiss it.
    if (keyword == m_detailKeyword.data() && (keyword != nullptr) == (m_overlay != nullptr))
        return;
    if (KeywordDetailOverlay *old = m_overlay.data()) {
        // The dismissed overlay may live on for its fade; from here on `detailOverlay()` no longer
        // reports it.
        m_overlay = nullptr;
        old->dismiss();
    }
    // Otherwise the later deletion of this keyword would close the card of the next one.
    if (m_detailKeyword)
        disconnect(m_detailKeyword.data(), nullptr, this, nullptr);
    m_detailKeyword = keyword;
    if (keyword) {
        // A keyword deleted while its card is open takes the card with it.
        connect(keyword, &QObject::destroyed, this, [this] { setDetailKeyword(nullptr); });
        QPointer<ContentView> self(this);
        // The overlay does not close itself: Escape or a click on the backdrop calls this closure,
        // and the null keyword leads back to `dismiss()` above.
        m_overlay = new KeywordDetailOverlay(
            keyword,
            [self] {
                if (self)
                    self->setDetailKeyword(nullptr);
            },
            m_parts.keywordDetail, this);
        m_overlay->attach();
    }
    emit detailKeywordChanged();
}

bool ContentView::sidebarVisible() const
{
    // `isVisible()` would be false whenever the window itself is not shown; `isHidden()` reflects
    // the column's own setting, which `toggleSidebar` inverts.
    return !m_sidebarColumn->isHidden();
}

void ContentView::setSidebarVisible(bool visible)
{
    m_sidebarColumn->setVisible(visible);
}

} // namespace Velmora::Views
