/*
 * Builds the guided setup dialog: a header with the step line and capsules, a stack of pages, and
 * a footer with Back and a primary button. Two values drive it, the current step and the chosen
 * country. The buttons and the storefront grid change one of them and then call refresh(), which
 * brings the labels, page and buttons into line. The choice stays inside the dialog until the
 * primary button is pressed on the last step, when advance() hands it to the store and calls the
 * finish callback.
 */
#include "Views/Tour/GuidedSetupView.h"

#include "Model/AppSettings.h"
#include "Store/AppStore.h"
#include "Views/Kit/HairlineDivider.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/StorefrontGrid.h"
#include "Views/Kit/Typography.h"
#include "Views/Tour/MockLayout.h"
#include "Views/Tour/StepCapsules.h"
#include "Views/Tour/StepSheet.h"
#include "Views/Tour/TourWidgets.h"

#include <QPushButton>
#include <QStackedWidget>

namespace Velmora::Views {
namespace {

// Steps still to come are faint, at 12 percent of the primary colour; any other place, current or
// passed, gets the full accent.
QColor indicatorColour(StepCapsules::Place place, const QPalette &palette)
{
    return place == StepCapsules::Place::after ? Palette::withOpacity(Palette::primary(palette), 0.12)
                                               : Palette::accent(palette);
}

TintedLabel *centredText(const QString &text, qreal size, int maximumWidth, QWidget *parent)
{
    auto *label = new TintedLabel(text, Typography::systemFont(size), PaletteRole::secondary, parent);
    // Plain format shows the text literally, even if a translation contains something that looks
    // like markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    // The page is wider than the text: it wraps at its full width and centres line by line.
    wrapAt(label, maximumWidth);
    return label;
}

TintedLabel *heading(const QString &text, qreal size, QWidget *parent)
{
    auto *label = new TintedLabel(text, Typography::systemFont(size, QFont::Bold), PaletteRole::primary, parent);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

// A title over a text, both centred.
QWidget *titleBlock(const QString &title, qreal titleSize, const QString &text, qreal textSize, int textWidth,
                    int spacing, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *column = vstack(block, spacing);
    column->addWidget(heading(title, titleSize, block), 0, Qt::AlignHCenter);
    column->addWidget(centredText(text, textSize, textWidth, block), 0, Qt::AlignHCenter);
    return block;
}

// The fixed width gives the columns equal room, so the icons stay evenly spaced although the
// titles and subtitles differ in length.
QWidget *pillar(const QString &symbol, const QString &title, const QString &subtitle, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setFixedWidth(130);
    auto *column = vstack(box, 7);
    column->addWidget(new SymbolMark(symbol, 18, PaletteRole::accent, box), 0, Qt::AlignHCenter);
    column->addWidget(heading(title, 12, box), 0, Qt::AlignHCenter);
    auto *sub = new TintedLabel(subtitle, Typography::systemFont(10), PaletteRole::secondary, box);
    sub->setAlignment(Qt::AlignHCenter);
    column->addWidget(sub, 0, Qt::AlignHCenter);
    return box;
}

} // namespace

// The widgets in the initialiser list start without a parent and get one as the layout is put
// together below. The country is copied, so choosing another one here doesn't touch the caller's.
GuidedSetupView::GuidedSetupView(Store::AppStore &store, const Model::Country &storefront,
                                 std::function<void()> onFinish, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_country(storefront)
    , m_onFinish(std::move(onFinish))
    , m_stepLine(new TintedLabel({}, Typography::systemFont(11), PaletteRole::secondary))
    , m_indicator(new StepCapsules({stepCount, 28, 10, 6, 6, &indicatorColour, 0}))
    , m_pages(new QStackedWidget)
    , m_back(new QPushButton(tr("Back")))
    , m_primary(new QPushButton)
{
    QVBoxLayout *root = setUpStepSheet(this, tr("Set up Velmora"), {sheetWidth, sheetHeight});
    QWidget *header = stepHeader(tr("Set up Velmora"), 15, 64, 8, m_stepLine, m_indicator, this);
    root->addWidget(header);
    root->addWidget(new HairlineDivider(Qt::Horizontal, dividerOpacity, this));

    m_pages->setParent(this);
    // The order of these calls is the order of the steps, since refresh() uses the step as the
    // page index. The step count has to match the number of pages: with a page more than that,
    // advance() would finish before reaching it.
    m_pages->addWidget(introductionPage());
    m_pages->addWidget(storefrontPage());
    m_pages->addWidget(firstAppPage());
    root->addWidget(m_pages, 1);
    root->addWidget(new HairlineDivider(Qt::Horizontal, dividerOpacity, this));

    auto *footer = new QWidget(this);
    footer->setFixedHeight(64);
    auto *footerRow = hstack(footer, 8, {20, 0, 20, 0});
    m_back->setParent(footer);
    m_primary->setParent(footer);
    // Push buttons in a dialog are auto-default, so without this Return would press Back whenever
    // it had the focus.
    m_back->setAutoDefault(false);
    makeProminent(m_primary);
    footerRow->addWidget(m_back, 0, Qt::AlignVCenter);
    footerRow->addStretch(1);
    footerRow->addWidget(m_primary, 0, Qt::AlignVCenter);
    root->addWidget(footer);

    connect(m_back, &QPushButton::clicked, this, &GuidedSetupView::back);
    connect(m_primary, &QPushButton::clicked, this, &GuidedSetupView::advance);
    // Has to come after the pages are built, because it writes to the flag and tracking labels
    // that storefrontPage() creates. It also gives the primary button its first text.
    refresh();
    m_primary->setFocus();
}

// The page has no parent here; the stack takes ownership when it is added. Equal stretches above
// and below keep the content in the vertical middle.
QWidget *GuidedSetupView::introductionPage()
{
    auto *page = new QWidget;
    auto *column = vstack(page, 22, {40, 40, 40, 40});
    column->addStretch(1);
    column->addWidget(new SymbolMark(QStringLiteral("scope"), 48, PaletteRole::accent, page), 0, Qt::AlignHCenter);
    column->addWidget(titleBlock(tr("Start with evidence, not invented volume"), 22,
                                 tr("Velmora reads live store rankings, search suggestions, charts, reviews, and product "
                                    "pages. Optional services improve specific workflows, but most features need no "
                                    "API key."),
                                 13, 470, 8, page));
    auto *pillars = new QWidget(page);
    auto *row = hstack(pillars, 28);
    row->addWidget(pillar(QStringLiteral("magnifyingglass"), tr("Research"), tr("Keywords and competitors"), pillars));
    row->addWidget(pillar(QStringLiteral("chart.xyaxis.line"), tr("Measure"), tr("Demand and difficulty"), pillars));
    row->addWidget(pillar(QStringLiteral("checklist"), tr("Act"), tr("Metadata decisions"), pillars));
    column->addWidget(pillars, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

// Also creates the grid, flag and tracking members that other methods use, so it must run once
// before refresh().
QWidget *GuidedSetupView::storefrontPage()
{
    auto *page = new QWidget;
    auto *column = vstack(page, 16, {32, 22, 32, 16});
    column->addWidget(titleBlock(tr("Choose your primary storefront"), 20,
                                 tr("Rankings, search suggestions, charts, and competitors differ by country. You can "
                                    "switch storefronts at any time."),
                                 12.5, 460, 6, page));
    // The grid gets the starting country here and afterwards only reports changes. refresh()
    // doesn't write back to it, so code that calls setCountry() directly would leave the grid's
    // selection as it was.
    m_grid = new StorefrontGrid(m_country, storefrontGridHeight, page);
    column->addWidget(m_grid);
    connect(m_grid, &StorefrontGrid::selectionChanged, this, &GuidedSetupView::setCountry);

    auto *line = new QWidget(page);
    auto *row = hstack(line, 6);
    // The flag is text as well, but needs the emoji font, hence a label of its own beside the
    // sentence.
    m_flag = new QLabel(line);
    m_flag->setFont(Typography::emojiFont(13));
    m_tracking = new TintedLabel({}, Typography::systemFont(12), PaletteRole::secondary, line);
    // refresh() sets the country name in bold through markup, which a plain label would show as
    // tags.
    m_tracking->setTextFormat(Qt::RichText);
    row->addWidget(m_flag, 0, Qt::AlignVCenter);
    row->addWidget(m_tracking, 0, Qt::AlignVCenter);
    column->addWidget(line, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

// Only explains what comes next and takes no input. Adding the app is left to whatever the finish
// callback starts.
QWidget *GuidedSetupView::firstAppPage()
{
    auto *page = new QWidget;
    auto *column = vstack(page, 22, {40, 40, 40, 40});
    column->addStretch(1);
    column->addWidget(new SymbolMark(QStringLiteral("checkmark.circle.fill"), 48, PaletteRole::good, page), 0,
                      Qt::AlignHCenter);
    column->addWidget(titleBlock(tr("Add your first app"), 22,
                                 tr("Search the live App Store, select your app, and Velmora will begin preparing "
                                    "competitor and keyword suggestions in the background."),
                                 13, 460, 8, page));
    auto *list = new QWidget(page);
    auto *items = vstack(list, 10);
    const QList<std::pair<QString, QString>> labels{{QStringLiteral("checkmark"), tr("AI is optional")},
                                                    {QStringLiteral("checkmark"), tr("Apple Ads is optional")},
                                                    {QStringLiteral("lock"), tr("Your working data remains local")}};
    for (const auto &[symbol, title] : labels) {
        auto *item = new QWidget(list);
        auto *row = hstack(item, 6);
        row->addWidget(new SymbolMark(symbol, 12, PaletteRole::secondary, item), 0, Qt::AlignVCenter);
        row->addWidget(new TintedLabel(title, Typography::systemFont(12, QFont::Medium), PaletteRole::secondary, item));
        // Pushes the icon and text to the left, so the icons line up in a column while the list as
        // a whole is centred.
        row->addStretch(1);
        items->addWidget(item);
    }
    column->addWidget(list, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QString GuidedSetupView::stepLine() const
{
    return m_stepLine->text();
}

// Returns the label's source text, with the bold tags and any escaped characters in the name, and
// not the text as the user sees it.
QString GuidedSetupView::trackingText() const
{
    return m_tracking->text();
}

// Keeps the choice in the dialog only. The store and the saved default stay unchanged until
// advance() reaches its end.
void GuidedSetupView::setCountry(const Model::Country &country)
{
    m_country = country;
    refresh();
}

void GuidedSetupView::back()
{
    // Back is disabled on the first step, but the method can be called without the button, and a
    // negative step would be no valid page index.
    if (m_step == 0)
        return;
    --m_step;
    refresh();
}

// Moves on one page, or finishes when already on the last. With three steps the first two calls
// take the step from 0 to 1 and 2, and the third saves the country. Nothing here closes the
// dialog; that is up to the callback.
void GuidedSetupView::advance()
{
    if (m_step < stepCount - 1) {
        ++m_step;
        refresh();
        return;
    }
    // The only writes of the setup, in this order: the saved default, then the store's current
    // storefront (without carrying it to an app), then the hand-over.
    m_store.settings().setDefaultCountryCode(m_country.code);
    m_store.setSelectedCountry(m_country);
    // Calling an empty std::function throws, so a setup made without a callback just stops after
    // saving.
    if (m_onFinish)
        m_onFinish();
}

// Sets everything that depends on the step or the country, so each change of either must be
// followed by a call. The step counts from 0 and is shown from 1: step 0 reads as the first, with
// Back disabled.
void GuidedSetupView::refresh()
{
    m_stepLine->setText(tr("Step %1 of %2").arg(m_step + 1).arg(stepCount));
    m_indicator->setCurrent(m_step);
    m_pages->setCurrentIndex(m_step);
    m_back->setEnabled(m_step > 0);
    // Uses the same last-step condition as advance(), so the label promises what the click does.
    // Change both together.
    m_primary->setText(m_step == stepCount - 1 ? tr("Add My App") : tr("Continue"));
    m_flag->setText(Model::Country::flag(m_country.code));
    // The name goes into rich text, so characters such as an ampersand or angle bracket are
    // escaped to show as themselves.
    m_tracking->setText(tr("Tracking <b>%1</b> to start").arg(m_country.name.toHtmlEscaped()));
}

} // namespace Velmora::Views
