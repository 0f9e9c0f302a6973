// The track-term button's three looks, untracked (resting and under a hovered row), tracked by the
// store's data and tracked by a click, and with a fixed width.

#include "RankingsGallery.h"

#include "Views/Kit/Typography.h"
#include "Views/Rankings/TrackTermButton.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

// The label belongs to the parent through Qt's ownership, so callers don't delete it. The
// placeholder role sets captions apart from the buttons under test.
QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Typography::systemFont(11));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Draws a grid with one row per style and one column per state, all against a single store whose
// selected app tracks "habit tracker".
bool renderLooks(const Gallery::Context &context)
{
    auto workspace = Gallery::makeWorkspace();
    Model::TrackedApp *app = workspace->addApp(100, QStringLiteral("Tidy Habits"));
    workspace->insertKeyword(app, QStringLiteral("habit tracker"));
    workspace->context().save();
    Store::AppStore &store = workspace->makeStore();
    store.setSelectedApp(app);

    // Declared after the workspace and so destroyed before it: the buttons, as the panel's
    // children, go while the store they were given still exists.
    QWidget panel;
    panel.setAutoFillBackground(true);
    panel.setBackgroundRole(QPalette::Base);
    auto *grid = new QGridLayout(&panel);
    grid->setContentsMargins(20, 16, 20, 16);
    grid->setHorizontalSpacing(28);
    grid->setVerticalSpacing(14);
    const QStringList columns{QStringLiteral("untracked"), QStringLiteral("row hovered"), QStringLiteral("tracked"),
                              QStringLiteral("just clicked"), QStringLiteral("width 110, tracked")};
    // Row 0 holds the headings and column 0 the style names, hence c + 1.
    for (int c = 0; c < columns.size(); ++c)
        grid->addWidget(caption(columns[c], &panel), 0, c + 1);
    const std::pair<TrackTermButton::Style, QString> styles[] = {{TrackTermButton::Style::icon, QStringLiteral("icon")},
                                                                 {TrackTermButton::Style::label, QStringLiteral("label")},
                                                                 {TrackTermButton::Style::prominent, QStringLiteral("prominent")}};
    int row = 1;
    for (const auto &[style, name] : styles) {
        grid->addWidget(caption(name, &panel), row, 0);
        auto *resting = new TrackTermButton(store, QStringLiteral("sleep sounds"), app, style, &panel);
        auto *hovered = new TrackTermButton(store, QStringLiteral("sleep sounds"), app, style, &panel);
        hovered->setHovering(true);
        // Written with capitals, while the stored keyword is "habit tracker", so this column
        // relies on the two spellings being matched.
        auto *tracked = new TrackTermButton(store, QStringLiteral("Habit Tracker"), app, style, &panel);
        auto *clicked = new TrackTermButton(store, QStringLiteral("white noise, rain"), app, style, &panel);
        // Clicks the inner button as a user would, instead of preparing the data as for the
        // tracked column. The rows share the phrase and the store, so the icon row's click comes
        // before the label row's buttons are made.
        clicked->button()->click();
        auto *fixed = new TrackTermButton(store, QStringLiteral("habit tracker"), app, style, &panel);
        fixed->setControlWidth(110);
        int column = 1;
        // The order here has to follow the headings: resting lands in column 1 and fixed in column
        // 5.
        for (QWidget *button : {static_cast<QWidget *>(resting), static_cast<QWidget *>(hovered),
                                static_cast<QWidget *>(tracked), static_cast<QWidget *>(clicked),
                                static_cast<QWidget *>(fixed)})
            grid->addWidget(button, row, column++, Qt::AlignLeft | Qt::AlignVCenter);
        ++row;
    }
    // Comes after the last row, because the size hint covers only what the grid already holds.
    panel.resize(panel.sizeHint());
    return Gallery::save(&panel, context, QStringLiteral("track-term-button"));
}

const Gallery::Registration looks("track-term-button", renderLooks);

} // namespace
