/*
 * Builds a scrollable introduction page for an app: a heading, a card of numbered steps, three
 * action buttons and a row of chips. The constructor creates and wires everything once; afterwards
 * refresh() updates only the title and the ranking button when the app's name or track id changes.
 * The ranking button and the chips switch the shared store's view or page, while adding keywords
 * and finding suggestions go to callbacks supplied by the creator. The small widgets at the top
 * paint themselves from the current palette.
 */
#include "Views/Keywords/GettingStartedCard.h"

#include "Model/TrackedApp.h"
#include "Store/AppStore.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/AppIconView.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// The step's number on a tinted circle.
class NumberBadge final : public QWidget
{
public:
    NumberBadge(int number, QWidget *parent) : QWidget(parent), m_number(number) { setFixedSize(26, 26); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Palette::accent(palette());
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::withOpacity(accent, 0.15));
        p.drawEllipse(QRectF(rect()));
        p.setFont(Typography::systemFont(12, QFont::Bold));
        p.setPen(accent);
        p.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

// A small symbol drawn in a palette role.
class SymbolIcon final : public QWidget
{
public:
    SymbolIcon(const QString &symbol, qreal side, ThemeColor color, QWidget *parent)
        : QWidget(parent), m_symbol(symbol), m_side(side), m_color(color)
    {
        setFixedSize(qCeil(side), qCeil(side));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The role is resolved at each paint, not in the constructor, so the icon follows a change
        // of palette.
        Symbols::draw(p, QRectF(rect()), m_symbol, m_side, m_color.resolve(palette()));
    }

private:
    QString m_symbol;
    qreal m_side;
    ThemeColor m_color;
};

// One step: badge, symbol and title, description; rows above the last carry a hairline below.
class StepRow final : public QWidget
{
public:
    // The caller decides whether the row has a separator, since a row does not know its place in
    // the card.
    StepRow(const GettingStartedView::Step &step, bool separator, QWidget *parent)
        : QWidget(parent), m_separator(separator)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(12);
        row->addWidget(new NumberBadge(step.number, this), 0, Qt::AlignTop);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(6);
        titleRow->addWidget(new SymbolIcon(step.symbol, 11, PaletteRole::secondary, this));
        titleRow->addWidget(new ThemedLabel(step.title, 13, QFont::DemiBold, PaletteRole::primary, this));
        titleRow->addStretch(1);
        text->addLayout(titleRow);
        auto *description = new ThemedLabel(step.description, 12, QFont::Normal, PaletteRole::secondary, this);
        description->setWordWrap(true);
        text->addWidget(description);
        row->addLayout(text, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_separator)
            return;
        QPainter p(this);
        // The line starts at the text margin of 14 and runs to the right edge, half a unit high
        // along the bottom.
        p.fillRect(QRectF(14, height() - 0.5, width() - 14, 0.5), Palette::subtleFill(palette()));
    }

private:
    bool m_separator;
};

// The steps' card: a faint fill in a rounded rectangle with a hairline border inside it.
class StepsCard final : public QWidget
{
public:
    explicit StepsCard(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 14, 14);
        p.fillPath(shape, Palette::withOpacity(Palette::primary(palette()), 0.02));
        p.setPen(QPen(Palette::subtleFill(palette()), 1));
        // A pen of width 1 straddles its path, so moving the path in by 0.5 keeps the border
        // inside the card. The radius drops from 14 to 13.5 to stay concentric with the fill.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 13.5, 13.5);
    }
};

// A plain capsule button with a symbol and a title.
class ExploreChip final : public QAbstractButton
{
public:
    ExploreChip(const QString &title, const QString &symbol, QWidget *parent) : QAbstractButton(parent), m_symbol(symbol)
    {
        // The text must be set before the size is fixed, because sizeHint() measures it. A title
        // changed later would not resize the chip.
        setText(title);
        setFixedSize(sizeHint());
    }

    QSize sizeHint() const override
    {
        // Left padding, symbol, gap, title and right padding: the fixed parts make 40, so a title
        // 60.2 wide gives 100.2, rounded up to 101. paintEvent() repeats the same 12, 11 and 5 as
        // offsets, so both places have to change together.
        const qreal width = 12 + 11 + 5 + Typography::textWidth(font12(), text()) + 12;
        const qreal height = 7 + QFontMetricsF(font12()).height() + 7;
        return {qCeil(width), qCeil(height)};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = Palette::primary(palette());
        const qreal r = height() / 2.0;
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), r, r);
        // The fill doubles in strength while the chip is held down; the button base class asks for
        // the repaint on press and release.
        p.fillPath(capsule, Palette::withOpacity(primary, isDown() ? 0.1 : 0.05));
        Symbols::draw(p, QRectF(12, (height() - 11) / 2.0, 11, 11), m_symbol, 11, primary);
        p.setFont(font12());
        p.setPen(primary);
        Typography::drawText(p, QRectF(12 + 11 + 5, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    static QFont font12() { return Typography::systemFont(12, QFont::Medium); }
    QString m_symbol;
};

// Gives the page's action buttons one common look. They fill the width their layout grants, so the
// two in the lower row can share it equally, and with auto-default off they do not claim Return if
// the page sits inside a dialog.
SheetButton *actionButton(const QString &title, const QString &symbol, SheetButton::Look look, ThemeColor tint,
                          QWidget *parent)
{
    auto *button = new SheetButton(title, look, tint, parent);
    button->setSymbol(symbol);
    button->setLabelFont(Typography::systemFont(13, QFont::DemiBold));
    button->setVerticalPadding(9);
    button->setFillsWidth(true);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The list is built on the first call and shared from then on, so its texts are in the language
// that was installed at that moment. The returned reference stays valid until the program ends.
const QList<GettingStartedView::Step> &GettingStartedView::steps()
{
    static const QList<Step> all = {
        {1, QStringLiteral("list.star"), tr("See what you already rank for"),
         tr("Ranking For sweeps terms from your listing, market and campaigns, and keeps the ones you place in.")},
        {2, QStringLiteral("text.badge.plus"), tr("Add keywords"),
         tr("Add the terms people might search to find an app like yours.")},
        {3, QStringLiteral("lightbulb"), tr("Or auto-discover them"),
         tr("Suggestions mines keywords from your real competitors, then you pick the good ones.")},
        {4, QStringLiteral("arrow.up.arrow.down"), tr("Sort by Opportunity & act"),
         tr("High demand + low difficulty = the keywords to optimize your metadata around.")},
    };
    return all;
}

// Ids below 1 count as test apps. refresh() enables the ranking button from the same limit, so the
// limit must be changed in both places to keep the explanation matching the button's state.
QString GettingStartedView::rankingHelp(qint64 trackId)
{
    return trackId < 1 ? tr("Test apps are not in the App Store, so there is nothing live to rank")
                       : tr("Find the terms the App Store already shows this app for");
}

GettingStartedView::GettingStartedView(Store::Workspace &workspace, Model::TrackedApp *app,
                                       std::function<void()> onAddKeywords, std::function<void()> onShowSuggestions,
                                       QWidget *parent)
    : QWidget(parent), m_store(workspace.store), m_app(app), m_onAddKeywords(std::move(onAddKeywords)),
      m_onShowSuggestions(std::move(onShowSuggestions))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page takes the viewport's width, so long texts wrap and only vertical scrolling is
    // needed; the horizontal bar can therefore stay off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setBackgroundRole(QPalette::Base);
    outer->addWidget(scroll);

    auto *page = new QWidget(scroll);
    page->setBackgroundRole(QPalette::Base);
    page->setAutoFillBackground(true);
    auto *centring = new QHBoxLayout(page);
    centring->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    // The column carries the only stretch factor and so grows first. Once it reaches its maximum
    // width, the two empty stretches share what is left and keep it centred.
    centring->addStretch(0);
    m_column = new QWidget(page);
    m_column->setMaximumWidth(columnMaximumWidth);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centring->addWidget(m_column, 1, Qt::AlignTop);
    centring->addStretch(0);
    scroll->setWidget(page);

    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);

    // Heading.
    auto *heading = new QVBoxLayout;
    heading->setSpacing(10);
    const QString name = app ? app->name() : QString();
    // Address and name are read once here; refresh() does not touch the icon, so a later rename
    // reaches the title only.
    m_icon = new AppIconView(app ? app->iconURL() : QString(), 56, 13, name, m_column);
    heading->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_title = new ThemedLabel(QString(), 20, QFont::Bold, PaletteRole::primary, m_column);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    heading->addWidget(m_title);
    auto *intro = new ThemedLabel(tr("Find the keywords worth ranking for, then put the winners in your App Store "
                                     "title, subtitle and keyword field."),
                                  13, QFont::Normal, PaletteRole::secondary, m_column);
    intro->setAlignment(Qt::AlignHCenter);
    intro->setWordWrap(true);
    heading->addWidget(intro);
    column->addLayout(heading);

    // Steps.
    auto *card = new StepsCard(m_column);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);
    const QList<Step> &all = steps();
    for (qsizetype i = 0; i < all.size(); ++i)
        cardLayout->addWidget(new StepRow(all[i], i + 1 < all.size(), card));
    column->addWidget(card);

    // Actions.
    auto *actions = new QVBoxLayout;
    actions->setSpacing(10);
    m_ranking = actionButton(tr("See What I Rank For"), QStringLiteral("list.star"), SheetButton::Look::prominent,
                             PaletteRole::accent, m_column);
    connect(m_ranking, &QPushButton::clicked, this, [this] { m_store.setViewMode(Store::AppStore::ViewMode::ranking); });
    actions->addWidget(m_ranking);
    auto *pair = new QHBoxLayout;
    pair->setSpacing(10);
    m_addKeywords = actionButton(tr("Add Keywords"), QStringLiteral("plus"), SheetButton::Look::bordered,
                                 PaletteRole::accent, m_column);
    connect(m_addKeywords, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a missing callback makes the click do nothing.
        if (m_onAddKeywords)
            m_onAddKeywords();
    });
    m_suggestions = actionButton(tr("Find Suggestions"), QStringLiteral("lightbulb"), SheetButton::Look::prominent,
                                 PaletteRole::attention, m_column);
    connect(m_suggestions, &QPushButton::clicked, this, [this] {
        if (m_onShowSuggestions)
            m_onShowSuggestions();
    });
    // Tests the member and not the constructor's parameter, which has already been moved from.
    // Without a callback the button stays disabled, unlike the add button, which remains enabled.
    m_suggestions->setEnabled(bool(m_onShowSuggestions));
    pair->addWidget(m_addKeywords, 1);
    pair->addWidget(m_suggestions, 1);
    actions->addLayout(pair);
    column->addLayout(actions);

    // Exploring.
    auto *explore = new QVBoxLayout;
    explore->setSpacing(8);
    explore->addWidget(new ThemedLabel(tr("OR EXPLORE FIRST"), 10, QFont::DemiBold, PaletteRole::tertiary, m_column), 0,
                       Qt::AlignHCenter);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addStretch(1);
    // Each action receives the store as an argument, so the entries need no captures and the table
    // stays plain data.
    struct ChipEntry
    {
        QString title;
        QString symbol;
        std::function<void(Store::AppStore &)> action;
    };
    const QList<ChipEntry> entries = {
        {tr("Competitors"), QStringLiteral("person.3"),
         [](Store::AppStore &s) { s.setViewMode(Store::AppStore::ViewMode::competitors); }},
        {tr("Categories"), QStringLiteral("chart.pie"),
         [](Store::AppStore &s) { s.setGlobalPage(Store::AppStore::GlobalPage::categories); }},
        {tr("Trending"), QStringLiteral("flame"),
         [](Store::AppStore &s) { s.setGlobalPage(Store::AppStore::GlobalPage::trending); }},
    };
    for (const ChipEntry &entry : entries) {
        auto *chip = new ExploreChip(entry.title, entry.symbol, m_column);
        // The action is copied into the connection because the entries are local to the
        // constructor and are gone by the time a chip is clicked.
        connect(chip, &QAbstractButton::clicked, this, [this, action = entry.action] { action(m_store); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    explore->addLayout(chips);
    column->addLayout(explore);
    column->addStretch(1);

    // A null app has no signals to connect to. Naming this view as the receiver makes Qt drop the
    // connections when either side is destroyed.
    if (app) {
        connect(app, &Model::TrackedApp::nameChanged, this, &GettingStartedView::refresh);
        connect(app, &Model::TrackedApp::trackIdChanged, this, &GettingStartedView::refresh);
    }
    // Supplies the first title and the ranking button's state, so it has to come after both
    // widgets exist.
    refresh();
}

// A null app gives an empty name and track id 0, which disables the ranking button and shows the
// test app explanation. An id of 1 or more enables it, so an app whose id arrives later becomes
// usable through trackIdChanged.
void GettingStartedView::refresh()
{
    const QString name = m_app ? m_app->name() : QString();
    m_title->setText(tr("Let's optimize %1").arg(name));
    const qint64 trackId = m_app ? m_app->trackId() : 0;
    m_ranking->setEnabled(trackId >= 1);
    m_ranking->setToolTip(rankingHelp(trackId));
}

} // namespace Velmora::Views
