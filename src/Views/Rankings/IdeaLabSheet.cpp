/*
 * Takes an idea's name and description through three pages of one stacked widget: a form, a
 * waiting page and the report. The page shown is not stored but derived from m_report and
 * m_progressText, so every change to either must be followed by refresh(), which also sets the
 * state of the buttons. The analysis is a coroutine that can outlive the dialog, so it reaches the
 * sheet through a guarded pointer once it has been suspended. From the report, the user either
 * returns to the form or creates a test app in the store, which closes the dialog.
 */
#include "Views/Rankings/IdeaLabSheet.h"

#include "Research/IdeaLab.h"
#include "Research/WorkspaceSources.h"
#include "Store/AppStore.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Keywords/PickSheetParts.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/IdeaLabReport.h"
#include "Views/Rankings/ResearchPanels.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// Tab is a control character and has to be named; the category covers the plain space, the
// no-break space and their kin. Line breaks belong to neither, which is why QChar::isSpace() would
// not do here.
bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// The analysis of the live workspace; not a coroutine itself, so nothing of it is held while it runs.
IdeaLabSheet::Analysis workspaceAnalysis(Store::Workspace &workspace)
{
    // The lambda keeps a plain pointer, so the workspace must still exist whenever the analysis is
    // called.
    Store::Workspace *stores = &workspace;
    return [stores](QString name, QString description, std::function<void(const QString &)> progress) {
        return Research::analyzeIdea(
            Research::ideaSources(stores->store, stores->appStoreClient, stores->monetization), std::move(name),
            std::move(description), std::move(progress));
    };
}

} // namespace

IdeaLabSheet::IdeaLabSheet(Store::Workspace &workspace, QWidget *parent)
    : IdeaLabSheet(workspace, workspaceAnalysis(workspace), parent)
{
}

IdeaLabSheet::IdeaLabSheet(Store::Workspace &workspace, Analysis analysis, QWidget *parent)
    : QDialog(parent), m_workspace(workspace), m_analysis(std::move(analysis))
{
    QVBoxLayout *layout = sheetColumn(this, tr("Idea Lab"), QSize(sheetWidth, sheetHeight));
    const SheetHeader header = sheetHeader(
        this, tr("Idea Lab"), 16,
        tr("Validate a market nobody searches for yet, through the proven markets it combines."), 11);
    auto *close = new SheetCloseButton(header.band);
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    header.row->addWidget(close, 0, Qt::AlignVCenter);
    layout->addWidget(header.band);
    layout->addWidget(new HairlineDivider(this));

    m_body = new QStackedWidget(this);
    // The pages are added in the order of Body's enumerators, since refresh() and showReport() use
    // the enumerator as the page index.
    m_body->addWidget(buildForm());
    m_body->addWidget(buildRunning());
    m_body->addWidget(buildReportPage());
    layout->addWidget(m_body, 1);
    // Runs only after all three builders, because it uses the progress label and the buttons of
    // every page.
    refresh();
    m_name->setFocus(Qt::OtherFocusReason);
}

QWidget *IdeaLabSheet::buildForm()
{
    auto *form = new QWidget(this);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    m_name = new QLineEdit(form);
    m_name->setPlaceholderText(tr("Idea name (e.g. Streaming Personality Types)"));
    m_name->setAccessibleName(tr("Idea name"));
    m_name->setFont(Typography::systemFont(13));
    // From here on a text change calls refresh(), so the fields must not be given a text before
    // the other pages exist.
    connect(m_name, &QLineEdit::textChanged, this, &IdeaLabSheet::refresh);
    column->addWidget(m_name);

    auto *described = new QVBoxLayout;
    described->setSpacing(6);
    auto *caption = new ThemedLabel(tr("Describe the idea, what it does and for whom. The model uses this to find the "
                                       "component markets, so a couple of sentences beats a slogan."),
                                    11, QFont::Normal, PaletteRole::secondary, form);
    caption->setWordWrap(true);
    described->addWidget(caption);
    auto *editorBox = new RoundedPanel({8, PaletteRole::track, 1.0, std::nullopt, 1.0}, form);
    editorBox->setMinimumHeight(140);
    auto *inside = new QVBoxLayout(editorBox);
    inside->setContentsMargins(6, 6, 6, 6);
    m_description = new QPlainTextEdit(editorBox);
    m_description->setAccessibleName(tr("Description"));
    m_description->setFrameShape(QFrame::NoFrame);
    m_description->setFont(Typography::systemFont(12.5));
    // Return breaks the line here; Tab moves on to the next control.
    m_description->setTabChangesFocus(true);
    // With a transparent base and an unfilled viewport, the rounded box behind the editor shows
    // through.
    QPalette clear = m_description->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_description->setPalette(clear);
    m_description->viewport()->setAutoFillBackground(false);
    connect(m_description, &QPlainTextEdit::textChanged, this, &IdeaLabSheet::refresh);
    inside->addWidget(m_description);
    described->addWidget(editorBox, 1);
    column->addLayout(described, 1);
    column->addStretch(0);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_analyze = new SheetButton(tr("Analyze the Intersection"), SheetButton::Look::prominent, PaletteRole::accent, form);
    m_analyze->setSymbol(QStringLiteral("sparkles"));
    connect(m_analyze, &QPushButton::clicked, this, &IdeaLabSheet::runAnalysis);
    actions->addWidget(m_analyze);
    column->addLayout(actions);
    return form;
}

QWidget *IdeaLabSheet::buildRunning()
{
    QWidget *running = centredPlaceholder(
        std::nullopt, 0, 10,
        {{QString(), 12, PaletteRole::secondary},
         {tr("Every phrase the model proposes is checked against live App Store data before you see it."), 11,
          PaletteRole::tertiary, 460}},
        this, true);
    // The stage line is the first label found in the placeholder, so the empty text must stay
    // first in the list above; refresh() relies on the label being found.
    m_progress = running->findChildren<QLabel *>().value(0);
    return running;
}

QWidget *IdeaLabSheet::buildReportPage()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Stays empty until showReport() puts a view in. The footer lies outside it, so its buttons
    // survive from one report to the next.
    m_reportHost = new QVBoxLayout;
    m_reportHost->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_reportHost, 1);
    column->addWidget(new HairlineDivider(page));
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(12, 12, 12, 12);
    m_startOver = new SheetButton(tr("Start Over"), SheetButton::Look::bordered, PaletteRole::accent, page);
    // Push buttons in a dialog are auto-default and take over Return while focused; this one opts
    // out.
    m_startOver->setAutoDefault(false);
    connect(m_startOver, &QPushButton::clicked, this, &IdeaLabSheet::startOver);
    footer->addWidget(m_startOver);
    footer->addStretch(1);
    // Has no text yet, because the keyword count is known only once showReport() has a report.
    m_create = new SheetButton(QString(), SheetButton::Look::prominent, PaletteRole::accent, page);
    m_create->setSymbol(QStringLiteral("plus.app"));
    connect(m_create, &QPushButton::clicked, this, &IdeaLabSheet::createTestAppAndTrack);
    footer->addWidget(m_create);
    column->addLayout(footer);
    return page;
}

QString IdeaLabSheet::trimmedHorizontally(const QString &text)
{
    // Two indices close in from both ends: "\t idea\n " loses the tab and the outer spaces but
    // keeps the line break. A text of blanks alone ends with both indices equal and gives an empty
    // string.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text.at(start)))
        ++start;
    while (end > start && isHorizontalSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

bool IdeaLabSheet::canAnalyze(const QString &name, const QString &description, bool running)
{
    // The length is taken after trimming, so 29 characters followed by five spaces do not pass. It
    // counts UTF-16 units, so an emoji may count as two.
    return !running && !trimmedHorizontally(name).isEmpty()
           && trimmedHorizontally(description).size() >= minimumDescription;
}

IdeaLabSheet::Body IdeaLabSheet::body() const
{
    // The report is tested first and wins over a progress text; with neither set, the form shows.
    if (m_report)
        return Body::report;
    return m_progressText ? Body::running : Body::form;
}

void IdeaLabSheet::runAnalysis()
{
    // Checked again although the button is disabled in these cases, since the method is public. A
    // progress text means a run is under way, so a second one cannot start.
    if (!canAnalyze(m_name->text(), m_description->toPlainText(), m_progressText.has_value()))
        return;
    // Must be set before analyse(), which starts running at once and may report its first stage
    // before it returns; set later, it would overwrite that stage.
    m_progressText = tr("Starting…");
    refresh();
    // The name goes in trimmed, the description as typed.
    QCoro::Task<> running = analyse(trimmedHorizontally(m_name->text()), m_description->toPlainText());
    Q_UNUSED(running);
}

// Takes both texts by value, because the coroutine outlives the caller's temporaries.
QCoro::Task<> IdeaLabSheet::analyse(QString name, QString description)
{
    QPointer<IdeaLabSheet> self(this);
    // The analysis runs to its end even when the sheet closes; what it reports then goes nowhere.
    auto progress = [self](const QString &text) {
        if (!self)
            return;
        self->m_progressText = text;
        self->refresh();
    };
    // A copy held by the coroutine, so the function and what it captured stay alive if the sheet
    // is destroyed during the run.
    const Analysis analysis = m_analysis;
    auto analysing = analysis(name, description, progress);
    Research::IdeaReport report = co_await analysing;
    // The sheet may be gone after the wait, so no member may be touched before this test.
    if (!self)
        co_return;
    // The order matters: showReport() reads m_report, and refresh() picks the page from both
    // members, so it comes last.
    m_report = std::move(report);
    m_progressText.reset();
    showReport();
    refresh();
}

void IdeaLabSheet::showReport()
{
    // A view from an earlier run is still here, as startOver() leaves it in place. deleteLater()
    // acts only back in the event loop, so hiding it first keeps the two views from showing
    // together.
    if (m_reportView) {
        m_reportView->hide();
        m_reportView->deleteLater();
    }
    m_reportView = ideaReportView(*m_report, m_body->widget(int(Body::report)));
    m_reportHost->addWidget(m_reportView);
    const qsizetype terms = m_report->trackableTerms().size();
    m_create->setText(tr("Create Test App & Track %1 Keywords").arg(terms));
}

void IdeaLabSheet::startOver()
{
    // The progress text was already cleared when the report arrived, so dropping the report is
    // enough to bring back the form. During a run there is no report to drop, and the waiting page
    // stays.
    m_report.reset();
    refresh();
    m_name->setFocus(Qt::OtherFocusReason);
}

void IdeaLabSheet::createTestAppAndTrack()
{
    if (!m_report || m_report->trackableTerms().isEmpty())
        return;
    // The first component's name serves as the category; a report without components falls back to
    // "Idea".
    const QString category = m_report->components.isEmpty() ? QStringLiteral("Idea") : m_report->components.first().name;
    Store::AppStore &store = m_workspace.store;
    Model::TrackedApp *app = store.createTestApp(m_report->ideaName, category, m_description->toPlainText());
    // The terms are handed over as one text with a term on each line. Without an app there is
    // nothing to attach them to, so the step is skipped; the dialog closes either way.
    if (app)
        store.addKeywords(m_report->trackableTerms().join(QLatin1Char('\n')), app, true, {});
    accept();
}

void IdeaLabSheet::refresh()
{
    const Body shown = body();
    m_body->setCurrentIndex(int(shown));
    m_progress->setText(m_progressText.value_or(QString()));
    m_analyze->setEnabled(canAnalyze(m_name->text(), m_description->toPlainText(), m_progressText.has_value()));
    // The same condition as the guard in createTestAppAndTrack(), so the button shows only when
    // pressing it does something.
    const bool creates = m_report && !m_report->trackableTerms().isEmpty();
    m_create->setVisible(creates);
    // Return presses the button of the body shown.
    m_analyze->setDefault(shown == Body::form);
    // A report without trackable terms leaves neither button as the default.
    m_create->setDefault(shown == Body::report && creates);
}

} // namespace Velmora::Views
