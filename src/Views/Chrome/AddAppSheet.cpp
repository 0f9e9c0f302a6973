/*
 * Runs the dialog that turns typed text into App Store records and hands the picked one to the
 * store. Each edit cancels the typed search before it and starts typedSearch(), which waits out
 * the typing delay and goes on to runSearch(); Return enters runSearch() directly. That looks up
 * an id found in the text, or else searches by term, and gives the records to setResults().
 * Searches can overlap, so two generation counters decide whose results are shown and who stops
 * the spinner. The coroutines are static and hold the sheet in a QPointer, to be checked after
 * each wait, because the sheet may be deleted meanwhile.
 */
#include "Views/Chrome/AddAppSheet.h"

#include "Services/AppStoreClient.h"
#include "Store/AppStore.h"
#include "Support/Clock.h"
#include "Views/Chrome/AppSearchResultRow.h"
#include "Views/Chrome/PresenceTransition.h"
#include "Views/Chrome/SheetParts.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/SheetFrame.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Transition.h"
#include "Views/Kit/Typography.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace Velmora::Views {
namespace {

// The host of the App Store's public web pages, as it stands in the links users copy.
const QString storeHost = QStringLiteral("apps.apple.com");

// Changes one role in a copy of the widget's palette, so the other roles keep their colours.
// QLabel draws its text in WindowText.
void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, colour);
    widget->setPalette(pal);
}

// The header's close button: a filled circle with a cross in the tertiary colour.
class CloseButton final : public QAbstractButton
{
public:
    explicit CloseButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(20, 20);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = isDown() ? Palette::secondary(palette()) : Palette::tertiary(palette());
        Symbols::draw(p, QRectF(rect()), QStringLiteral("xmark.circle.fill"), 16, ink);
    }
};

// Characters as a reader counts them: an emoji or a letter with its accents is one.
qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // toNextBoundary() returns a position above 0, or -1 once the end is passed, so an empty text
    // counts 0. An "e" followed by a combining accent is two QChars but one step.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Limits an id look-up to at most one row; an empty list stays empty.
QList<Model::AppStoreApp> firstOnly(const QList<Model::AppStoreApp> &records)
{
    return records.isEmpty() ? QList<Model::AppStoreApp>{} : QList<Model::AppStoreApp>{records.first()};
}

} // namespace

std::optional<qint64> AddAppSheet::parseTrackId(const QString &text)
{
    // "id" at the start of a word and six or more digits of any script; only ASCII digits that
    // fit a 64-bit integer make an id, and such a match is final either way.
    static const QRegularExpression pattern(QStringLiteral("\\bid(\\d{6,})"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    // "/app/name/id123456789" gives 123456789. In "paid123456" the "id" is inside a word, so there
    // is no match and the whole-text rule below decides.
    const QRegularExpressionMatch match = pattern.match(text);
    if (match.hasMatch()) {
        const QString digits = match.captured(1);
        for (const QChar c : digits) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        bool ok = false;
        // toLongLong() clears ok on overflow: 9223372036854775807 is the largest id that passes,
        // and one more gives none.
        const qint64 id = digits.toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(id) : std::nullopt;
    }
    // Without an "id" match the whole text has to be the number. "123456" is an id; "12345" is too
    // short and "123456 7" holds a space, so runSearch() treats both as search terms.
    const QString trimmed = text.trimmed();
    if (trimmed.size() < 6)
        return std::nullopt;
    for (const QChar c : trimmed) {
        if (!c.isNumber())
            return std::nullopt;
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 id = trimmed.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

std::optional<Model::Country> AddAppSheet::parseStorefront(const QString &text)
{
    // The host is escaped so that its dots match only dots. A path that goes on with "/gb/" gives
    // "gb"; one that goes on with "/app/" has three letters there and names no storefront.
    static const QRegularExpression pattern(QRegularExpression::escape(storeHost) + QStringLiteral("/([a-z]{2})/"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern also accepts capitals, while the comparison below is exact, so "GB" has to
    // become "gb" first.
    const QString code = match.captured(1).toLower();
    for (const Model::Country &country : Model::Country::all()) {
        if (country.code == code)
            return country;
    }
    // A two-letter code outside the table counts as no storefront, and runSearch() then stays with
    // the selected one.
    return std::nullopt;
}

QString AddAppSheet::trimmedQuery(const QString &text)
{
    return trimSpacesAndTabs(text);
}

AddAppSheet::AddAppSheet(Store::Workspace &workspace, Environment environment, QWidget *parent)
    : QDialog(parent), m_store(workspace.store), m_environment(std::move(environment))
{
    // The default functions below keep this bare pointer, so the client must outlive the sheet and
    // also any search still running after the sheet is gone.
    Services::AppStoreClient *appStore = &workspace.appStoreClient;
    if (!m_environment.searchAppsMerged)
        m_environment.searchAppsMerged = [appStore](QString term, QString storefront, int limit) {
            return appStore->searchAppsMerged(std::move(term), std::move(storefront), limit,
                                              Support::FetchContext::forUser("AddAppSheet.search"));
        };
    if (!m_environment.lookupApps)
        m_environment.lookupApps = [appStore](QList<qint64> ids, QString storefront) {
            return appStore->lookupApps(std::move(ids), std::move(storefront),
                                        Support::FetchContext::forUser("AddAppSheet.lookup"));
        };
    if (!m_environment.clock)
        m_environment.clock = Support::Clock::system();

    setWindowTitle(tr("Add App"));
    setWindowModality(Qt::WindowModal);
    makeSheet(this);
    setFixedSize(sheetWidth, sheetHeight);
    setAutoFillBackground(true);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());
    root->addWidget(sheetDivider(this));
    root->addWidget(buildSearchRow());
    root->addWidget(buildNote());
    root->addWidget(sheetDivider(this));
    root->addWidget(buildResults(), 1);

    // styleSymbols() and refresh() touch widgets from several builders, so both have to come after
    // the last of them.
    styleSymbols();
    connect(m_query, &QLineEdit::textChanged, this, &AddAppSheet::scheduleSearch);
    connect(m_query, &QLineEdit::returnPressed, this, &AddAppSheet::submitSearch);
    refresh();
    m_query->setFocus();
}

AddAppSheet::~AddAppSheet() = default;

QWidget *AddAppSheet::buildHeader()
{
    auto *header = new QWidget(this);
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(16, 16, 16, 16);
    auto *title = new QLabel(tr("Add App"), header);
    title->setFont(Typography::systemFont(15, QFont::Bold));
    h->addWidget(title);
    h->addStretch(1);
    auto *close = new CloseButton(header);
    close->setAccessibleName(tr("Close"));
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    h->addWidget(close);
    return header;
}

QWidget *AddAppSheet::buildSearchRow()
{
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(16, 12, 16, 12);
    h->setSpacing(8);
    m_glass = new QLabel(row);
    h->addWidget(m_glass);
    m_query = new QLineEdit(row);
    m_query->setFrame(false);
    m_query->setFont(Typography::systemFont(14));
    m_query->setPlaceholderText(placeholderText());
    m_query->setAccessibleName(tr("Search the App Store"));
    QPalette clear = m_query->palette();
    // Lets the sheet's own background show through the field.
    clear.setColor(QPalette::Base, Qt::transparent);
    m_query->setPalette(clear);
    h->addWidget(m_query, 1);
    m_spinner = new MiniSpinner(row, 16);
    m_spinner->hide();
    h->addWidget(m_spinner);
    return row;
}

QWidget *AddAppSheet::buildNote()
{
    m_note = new QWidget(this);
    auto *h = new QHBoxLayout(m_note);
    h->setContentsMargins(16, 0, 16, 10);
    h->setSpacing(7);
    m_globe = new QLabel(m_note);
    m_globe->setAlignment(Qt::AlignTop);
    h->addWidget(m_globe, 0, Qt::AlignTop);
    m_noteLabel = new QLabel(m_note);
    m_noteLabel->setFont(Typography::systemFont(11));
    m_noteLabel->setWordWrap(true);
    h->addWidget(m_noteLabel, 1);
    // Hidden until setSwitchedCountry() gets a country.
    m_note->hide();
    return m_note;
}

QWidget *AddAppSheet::buildResults()
{
    m_resultsStack = new QStackedWidget(this);

    auto *empty = new QWidget(m_resultsStack);
    auto *v = new QVBoxLayout(empty);
    v->setSpacing(8);
    v->addStretch(1);
    m_emptySymbol = new QLabel(empty);
    m_emptySymbol->setAlignment(Qt::AlignCenter);
    v->addWidget(m_emptySymbol);
    m_emptyMessage = new QLabel(empty);
    m_emptyMessage->setAlignment(Qt::AlignCenter);
    m_emptyMessage->setFont(Typography::systemFont(13));
    v->addWidget(m_emptyMessage);
    v->addStretch(1);
    // The order of the pages matters: refresh() selects them by number, 0 for this empty state and
    // 1 for the scroll area.
    m_resultsStack->addWidget(empty);

    m_scroll = new QScrollArea(m_resultsStack);
    m_scroll->setFocusPolicy(Qt::NoFocus); // Tab goes from the field to the rows' Add buttons
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(m_scroll);
    m_rowsLayout = new QVBoxLayout(list);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    // This stretch stays the last item. setResults() inserts the rows before it, so a short list
    // sits at the top and does not spread over the height.
    m_rowsLayout->addStretch(1);
    m_scroll->setWidget(list);
    m_resultsStack->addWidget(m_scroll);
    return m_resultsStack;
}

// The symbols are pixmaps with their colour and scale drawn in, so a new palette needs new images
// and not just a repaint.
void AddAppSheet::styleSymbols()
{
    const QPalette &pal = palette();
    const qreal dpr = devicePixelRatioF();
    m_glass->setPixmap(
        QPixmap::fromImage(Symbols::image(QStringLiteral("magnifyingglass"), 14, Palette::secondary(pal), dpr)));
    m_globe->setPixmap(QPixmap::fromImage(Symbols::image(QStringLiteral("globe"), 11, Palette::accent(pal), dpr)));
    m_emptySymbol->setPixmap(QPixmap::fromImage(
        Symbols::image(QStringLiteral("app.dashed"), 34, Palette::tertiary(pal), dpr)));
    setTextColour(m_noteLabel, Palette::secondary(pal));
    setTextColour(m_emptyMessage, Palette::secondary(pal));
}

void AddAppSheet::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // A palette change that arrives before m_glass exists is skipped; the constructor styles
    // everything later. styleSymbols() sets palettes on labels only, so it does not lead back
    // here.
    if (event->type() == QEvent::PaletteChange && m_glass)
        styleSymbols();
}

QString AddAppSheet::placeholderText() const
{
    return tr("Search the App Store (%1) or paste an app link").arg(m_store.selectedCountry().code.toUpper());
}

bool AddAppSheet::isShowingNote() const
{
    return m_switchedCountry.has_value();
}

QString AddAppSheet::noteText() const
{
    if (!m_switchedCountry)
        return {};
    return tr("This app will be tracked in %1 %2, from the link. Everything else stays on your global storefront.")
        .arg(Model::Country::flag(m_switchedCountry->code), m_switchedCountry->name);
}

bool AddAppSheet::isShowingEmptyState() const
{
    return m_results.isEmpty();
}

QString AddAppSheet::emptyMessage() const
{
    // Tested before the search state: an emptied field shows the prompt even while a search is
    // still running.
    if (m_query->text().isEmpty())
        return tr("Search for an app to track");
    if (m_isSearching)
        return tr("Searching…");
    return tr("No results");
}

void AddAppSheet::scheduleSearch()
{
    // The country belonged to the link in the old text. runSearch() sets it again if the new text
    // still calls for it.
    setSwitchedCountry(std::nullopt);
    // Comes before the length test, so deleting down to one character also stops the pending
    // search.
    if (m_searchTask)
        m_searchTask->cancel();
    const QString text = trimmedQuery(m_query->text());
    if (characterCount(text) < minimumTypedLength) {
        // Too short to search while typing: the old rows go at once, and no new search starts. The
        // length counts graphemes, so a single emoji is still too short.
        setResults({});
        return;
    }
    // The old source is already cancelled for good, so the new search needs a fresh one.
    m_searchTask.emplace();
    // A QCoro task starts at once and runs on after its Task object is dropped, so the result need
    // not be kept.
    typedSearch(this, text, m_searchTask->token());
}

void AddAppSheet::submitSearch()
{
    // Stops a typed search still in its delay; otherwise the same text would be searched twice.
    if (m_searchTask)
        m_searchTask->cancel();
    const QString text = trimmedQuery(m_query->text());
    if (text.isEmpty())
        return;
    // Not kept: a later edit does not cancel it.
    runSearch(this, text, Support::CancelToken());
}

QCoro::Task<> AddAppSheet::typedSearch(QPointer<AddAppSheet> self, QString text, Support::CancelToken cancel)
{
    // Read before the first wait, while the sheet surely exists. The shared pointer keeps the
    // clock alive through the sleep even if the sheet is deleted.
    const std::shared_ptr<Support::Clock> clock = self->m_environment.clock;
    try {
        // A cancelled sleep may throw; the exception is swallowed so that the coroutine ends
        // through the test below.
        co_await clock->sleep(typingDelay, cancel);
    } catch (const Support::CancelledError &) {
    }
    if (!self || cancel.isCancelled())
        co_return;
    co_await runSearch(self, std::move(text), std::move(cancel));
}

QCoro::Task<> AddAppSheet::runSearch(QPointer<AddAppSheet> self, QString text, Support::CancelToken cancel)
{
    if (!self)
        co_return;
    // Taken before any wait, so the numbers follow the order in which searches start, not the
    // order in which they finish.
    const quint64 generation = ++self->m_generation;
    self->setSearching(true);
    // Copied into the coroutine because the function being awaited must stay alive even if the
    // sheet and its m_environment go. The country is copied too, so a later change of selection
    // does not affect this search.
    const Environment environment = self->m_environment;
    const Model::Country selected = self->m_store.selectedCountry();

    QList<Model::AppStoreApp> found;
    // An id wins over a name: a plain "123456" is looked up and never searched as a term.
    if (const std::optional<qint64> id = parseTrackId(text)) {
        QString code = selected.code;
        if (const std::optional<Model::Country> country = parseStorefront(text)) {
            // The note is only for a storefront that differs from the selected one. With "us"
            // selected, a "gb" link shows the note and looks up in "gb"; a "us" link shows none.
            if (country->code != selected.code)
                self->setSwitchedCountry(country);
            code = country->code;
        }
        QList<qint64> ids;
        ids.append(*id);
        try {
            found = firstOnly(co_await environment.lookupApps(ids, code));
        } catch (...) {
            // A failed request counts as an empty result, so the user sees the "No results"
            // message and no error.
            found.clear();
        }
    } else {
        try {
            found = co_await environment.searchAppsMerged(text, selected.code, searchLimit);
        } catch (...) {
            // As with the look-up, a failure here ends as an empty list.
            found.clear();
        }
    }
    if (!self)
        co_return;
    // If search 1 is slow and search 2 has already shown its results, 1 > 2 fails and the late
    // list is dropped. If 1 ends first and was not cancelled, it is shown until 2 replaces it.
    if (!cancel.isCancelled() && generation > self->m_shownGeneration) {
        self->m_shownGeneration = generation;
        self->setResults(found);
    }
    // Only the newest search started so far turns the spinner off: an older one ending late
    // must not hide the spinner of a newer one still running.
    if (generation == self->m_generation)
        self->setSearching(false);
}

void AddAppSheet::addResult(const Model::AppStoreApp &record)
{
    // m_switchedCountry is empty unless the link named a storefront other than the selected one.
    m_store.insertApp(record, m_switchedCountry);
    accept();
}

void AddAppSheet::setResults(const QList<Model::AppStoreApp> &results)
{
    m_results = results;
    // Deleting a row widget also takes it out of m_rowsLayout, which leaves just the stretch.
    qDeleteAll(m_rows);
    m_rows.clear();
    QWidget *list = m_scroll->widget();
    for (const Model::AppStoreApp &record : results) {
        // The handler captures the record by value, so it does not depend on m_results, which the
        // next search replaces.
        auto *row = new AppSearchResultRow(record, [this, record] { addResult(record); }, list);
        // m_rows.size() is the row's own index as long as the append comes afterwards: 0, then 1,
        // and so on, each before the stretch.
        m_rowsLayout->insertWidget(int(m_rows.size()), row);
        m_rows.append(row);
    }
    refresh();
}

void AddAppSheet::setSearching(bool searching)
{
    if (m_isSearching == searching)
        return;
    m_isSearching = searching;
    refresh();
}

void AddAppSheet::setSwitchedCountry(const std::optional<Model::Country> &country)
{
    // Every edit calls this with no country; without the test each key press would ask for the
    // transition again.
    if (m_switchedCountry == country)
        return;
    m_switchedCountry = country;
    // noteText() reads m_switchedCountry, so the member is set first. When the country is cleared
    // the label keeps its old text, as an empty one would blank the note while it fades out.
    if (country)
        m_noteLabel->setText(noteText());
    setPresent(m_note, country.has_value(), Transition::Style::fade);
}

// Derives the spinner, the message and the page from the current state, so it has to run after
// each change of m_results or m_isSearching. The page depends on the results alone: old rows stay
// visible while a new search runs.
void AddAppSheet::refresh()
{
    m_spinner->setVisible(m_isSearching);
    m_emptyMessage->setText(emptyMessage());
    m_resultsStack->setCurrentIndex(m_results.isEmpty() ? 0 : 1);
}

} // namespace Velmora::Views
