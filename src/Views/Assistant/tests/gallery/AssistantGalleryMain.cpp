// Renders every state of the assistant's views, in both appearances, to PNG files:
// velmora-assistant-gallery <output folder>. The panel runs on the real session and stores, the
// replies come from a fake provider on 127.0.0.1.

#include "AssistantViewsBench.h"

#include "Views/Assistant/ActivityRow.h"
#include "Views/Assistant/AgentBubbleButton.h"
#include "Views/Assistant/AgentEmptyState.h"
#include "Views/Assistant/AgentEntryView.h"
#include "Views/Assistant/AgentListWidgets.h"
#include "Views/Assistant/AgentWidgetParts.h"
#include "Views/Assistant/AgentWidgetView.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/Theme.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>

using namespace Velmora;
using namespace Velmora::Views;
using namespace Velmora::Assistant;
using namespace Velmora::Assistant::Testing;
using Polarity = AgentMetricCell::Polarity;
using Kind = AgentActivityEntry::State::Kind;

namespace {

// A fixed moment for the sample data, so the dates built from it are the same on every run.
const QDateTime startedAt(QDate(2026, 12, 17), QTime(16, 0), Qt::UTC);

// A column of the panel's width on the window colour, as the transcript draws its rows.
class Frame final : public QWidget
{
public:
    // The fixed width leaves only the height for adjustSize() to settle. With 13 of margin on each
    // side, a row gets 394 - 26 = 368. The background fill is needed because a child of a plain
    // widget paints nothing behind itself.
    explicit Frame(int width = 394)
    {
        setAutoFillBackground(true);
        setFixedWidth(width);
        column = new QVBoxLayout(this);
        column->setContentsMargins(13, 12, 13, 12);
        column->setSpacing(13);
    }
    // Gives the widget back with its own type, so a call such as setEntry() can be chained to it.
    // The layout makes the frame its parent, and the frame deletes it.
    template<class W>
    W *add(W *widget)
    {
        column->addWidget(widget);
        return widget;
    }
    // Open to callers because buttons() adds a whole layout, which add() cannot take.
    QVBoxLayout *column;
};

// Makes an activity entry that is consistent for its kind. Progress, approval and widget are left
// unset, and the callers fill in those their state needs.
AgentActivityEntry sampleActivity(Kind kind, const QString &title, std::optional<QString> detail = {})
{
    AgentActivityEntry entry;
    entry.callId = QStringLiteral("call");
    entry.tool = QStringLiteral("keywords");
    entry.title = title;
    entry.detail = std::move(detail);
    // A failure carries its message inside the state, so it goes through failed(); the other kinds
    // leave that part empty.
    entry.state = kind == Kind::failed ? AgentActivityEntry::State::failed(QStringLiteral("The App Store did not answer."))
                                       : AgentActivityEntry::State{kind, {}};
    entry.startedAt = startedAt;
    // An activity still running or waiting for approval has no end. The done, declined and failed
    // ones end 3.4 seconds after they started.
    if (kind != Kind::running && kind != Kind::awaitingApproval)
        entry.finishedAt = startedAt.addMSecs(3400);
    return entry;
}

// Rows computed from their index, with gaps on purpose: row 2 lacks the second figure, row 3 the
// first and row 4 the third. At least five rows are needed to see all three gaps. Row 0 holds 72,
// 18 and 3; row 8 holds 0, 82 and 59.
QList<AgentKeywordCell> keywordRows(int n)
{
    const char *terms[] = {"habit tracker", "daily habits", "streak app", "routine planner", "goal tracker",
                           "self care", "mood journal", "water reminder", "sleep log"};
    QList<AgentKeywordCell> rows;
    // The terms repeat after nine rows. The first figure falls by 9 a row, so a tenth row would
    // make it -9.
    for (int i = 0; i < n; ++i)
        rows.append({QString::fromLatin1(terms[i % 9]), i == 3 ? std::nullopt : std::optional<int>(72 - i * 9),
                     i == 2 ? std::nullopt : std::optional<int>(18 + i * 8), {},
                     i == 4 ? std::nullopt : std::optional<int>(3 + i * 7), i % 3 == 0 ? 2 : i % 3 == 1 ? -1 : 0, {}});
    return rows;
}

// Odd rows carry a reason and even rows none, so two rows already show both forms. The figures run
// from 80 and 30 in row 0 to 8 and 84 in row 9; from the twelfth row on the first one would be
// negative.
QList<AgentTermCell> termRows(int n)
{
    QList<AgentTermCell> rows;
    for (int i = 0; i < n; ++i)
        rows.append({QStringLiteral("candidate term %1").arg(i + 1), 80 - i * 8, 30 + i * 6,
                     i % 2 ? std::optional<QString>(QStringLiteral("Rivals rank for it")) : std::nullopt, false});
    return rows;
}

// Row 2 has neither of the first two figures and odd rows lack the third, so three rows cover each
// gap. The second figure is an integer division: 12800 / 3 would give 4266, and row 7 gets 12800 /
// 8 = 1600.
QList<AgentAppCell> appRows(int n)
{
    QList<AgentAppCell> rows;
    for (int i = 0; i < n; ++i)
        rows.append({1000 + i, QStringLiteral("Rival App %1").arg(i + 1), std::nullopt,
                     QStringLiteral("Health & Fitness"), i == 2 ? std::optional<double>() : 4.7 - i * 0.2,
                     i == 2 ? std::optional<qint64>() : 12800 / (i + 1), i % 2 ? std::optional<double>() : 42000.0 / (i + 1),
                     QStringLiteral("us")});
    return rows;
}

// Borrows the test bench outside a test run. Each method from buttons() on arranges one scene and
// hands its widgets to save(). One object serves one scene, between begin() and end().
class Gallery final : public Views::Testing::AssistantViewsBench
{
public:
    Gallery(QString out, QString appearance) : m_out(std::move(out)), m_appearance(std::move(appearance)) {}
    // The bench is a test fixture, whose body is pure virtual; an empty one makes the class
    // possible to create.
    void TestBody() override {}
    // No test runner calls SetUp() and TearDown() here, so main() does it through these two.
    // Skipping end() would leave out the bench's cleanup.
    void begin() { SetUp(); }
    void end() { TearDown(); }
    // Turns false with the first picture that cannot be written and stays so; main() reads it once
    // the scene is over.
    bool ok = true;

    // Sizes the widget to its content, shows it, lets events run and writes what it looks like. A
    // failure is printed and remembered but does not stop the scene.
    bool save(QWidget *widget, const QString &name)
    {
        widget->adjustSize();
        widget->show();
        // Processes events for 40 ms, so the layout and anything queued by showing the widget are
        // done before it is grabbed.
        QTest::qWait(40);
        // For example, the name "notices" in the dark appearance gives notices-dark.png, so the
        // two passes do not overwrite each other. A name used twice in one pass would.
        const QString path = QStringLiteral("%1/%2-%3.png").arg(m_out, name, m_appearance);
        const bool saved = widget->grab().save(path);
        std::printf("%s %s (%dx%d)\n", saved ? "wrote" : "FAILED", qPrintable(path), widget->width(), widget->height());
        ok = ok && saved;
        return saved;
    }

    void buttons()
    {
        Frame frame(200);
        // The row has no parent yet, and neither have the buttons put in it. They get the frame as
        // parent when addLayout() attaches the row below.
        auto *row = new QHBoxLayout;
        auto *closed = new AgentBubbleButton;
        auto *open = new AgentBubbleButton;
        open->setOpen(true);
        auto *working = new AgentBubbleButton;
        working->setRunning(true);
        // The sweep is set by hand because main() turns motion off and the picture needs one fixed
        // position.
        working->setSweep(120);
        row->addWidget(closed);
        row->addWidget(open);
        row->addWidget(working);
        frame.column->addLayout(row);
        save(&frame, QStringLiteral("button-closed-open-working"));
    }

    // Three pictures from one store that fills up step by step: no app, then a selected app, then
    // a keyword for it. The order is what makes each picture match its name.
    void emptyStates()
    {
        makeSession();
        {
            // Each panel lives in a block of its own, so it is destroyed before the store changes
            // and the next picture comes from a panel built on the new state.
            AgentPanel panel(*session, sources());
            save(&panel, QStringLiteral("empty-no-app"));
        }
        Model::TrackedApp *app = addApp(1001, QStringLiteral("Tally"));
        store->setSelectedApp(app);
        {
            AgentPanel panel(*session, sources());
            save(&panel, QStringLiteral("empty-new-app"));
        }
        store->addKeywords(QStringLiteral("habit tracker"), app, false);
        {
            AgentPanel panel(*session, sources());
            save(&panel, QStringLiteral("empty-tracked-keywords"));
        }
    }

    void transcript()
    {
        // The provider is chosen and its reply queued before the session is made and the message
        // sent, so the answer is ready when the request comes.
        serveProvider(QStringLiteral("anthropic"));
        // A reply of every block kind, streamed slowly so the panel is caught half-way.
        const QString reply = QStringLiteral(
            "## What stands out\n\nYour **best** keyword is `habit tracker`, up *three* places.\n\n"
            "- Keep the ~~old~~ title\n- Add [the guide](https://example.com)\n\n1. Measure\n2. Compare\n\n"
            "> Rivals ranked above you for a week.\n\n| Term | Rank |\n|---|---|\n| habit tracker | #4 |\n| streak | #12 |\n\n"
            "```\nrank = 4\n```\n\n---\n\nThat is all.");
        Support::FakeReply slow = sseReply(events(reply), Cut::wholeEvents, 0ms);
        replies.push_back(slow);
        makeSession();
        AgentPanel panel(*session, sources());
        panel.setBounds(QSizeF(1400, 1200));
        panel.trackResize(QSizeF(0, 400));
        session->send(QStringLiteral("How is Tally doing this week?"));
        finished();
        save(&panel, QStringLiteral("panel-reply"));
    }

    // Two pictures: the message rows with the thinking row, then the three kinds of notice.
    void rows()
    {
        Frame frame;
        AgentUserEntry user;
        user.text = QStringLiteral("Which of my keywords should I target next, and why?");
        user.context = QStringLiteral("Tally · US");
        frame.add(new AgentEntryView(user, false));
        AgentUserEntry longUser;
        longUser.text = QStringLiteral("A much longer message that wraps inside the bubble and never comes closer than 36 "
                                       "to the leading edge of the column, however long it grows.");
        frame.add(new AgentEntryView(longUser, false));
        // A streaming reply with no text yet, the state between sending a message and the first
        // piece of the answer.
        AgentReplyEntry empty;
        empty.isStreaming = true;
        frame.add(new AgentEntryView(empty, false));
        AgentReplyEntry half;
        // Breaks off in the middle of a sentence, as a reply does while it is still arriving.
        half.markdown = QStringLiteral("## Next steps\n\nStart with **habit tracker**: demand is high and");
        half.isStreaming = true;
        frame.add(new AgentEntryView(half, false));
        frame.add(new AgentThinkingRow);
        save(&frame, QStringLiteral("bubbles-replies-thinking"));

        Frame notices;
        const struct
        {
            AgentNoticeEntry::Kind kind;
            const char *text;
        } kinds[] = {{AgentNoticeEntry::Kind::info, "Applied to Apple Search Ads."},
                     {AgentNoticeEntry::Kind::warning, "The reply was cut short: the provider's limit was reached."},
                     {AgentNoticeEntry::Kind::failure, "Anthropic answered with an error (500). Try again in a moment."}};
        // One notice per kind, stacked in a single frame. The entry is given again through
        // setEntry() on the view that add() returns.
        for (const auto &k : kinds) {
            AgentNoticeEntry notice;
            notice.kind = k.kind;
            notice.text = QString::fromUtf8(k.text);
            notices.add(new AgentEntryView(notice, false))->setEntry(notice, true);
        }
        save(&notices, QStringLiteral("notices"));
    }

    // Two pictures: one row for each state an activity can be drawn in here, then three forms of
    // approval card.
    void activities()
    {
        Frame frame;
        AgentActivityEntry running = sampleActivity(Kind::running, QStringLiteral("Measuring keywords"), QStringLiteral("5 terms"));
        // Progress is set on top of the sample, as sampleActivity() does not fill it.
        running.progress = QStringLiteral("3 of 5 measured");
        frame.add(new ActivityRow(running, false));
        frame.add(new ActivityRow(sampleActivity(Kind::done, QStringLiteral("Read keywords"), QStringLiteral("12 tracked keywords")), false));
        frame.add(new ActivityRow(sampleActivity(Kind::declined, QStringLiteral("Delete keyword"), QStringLiteral("streak app")), false));
        // No detail is passed; the failure text comes from the state that sampleActivity() builds.
        frame.add(new ActivityRow(sampleActivity(Kind::failed, QStringLiteral("Search the App Store")), false));
        AgentActivityEntry waiting = sampleActivity(Kind::awaitingApproval, QStringLiteral("Track keywords"), QStringLiteral("3 terms"));
        // An entry awaiting approval says nothing about what is to be approved until this request
        // is attached: a summary and the items it covers.
        waiting.approval = AgentApprovalRequest{QStringLiteral("Track 3 keywords for Tally"),
                                                {QStringLiteral("habit tracker"), QStringLiteral("streak app"), QStringLiteral("daily habits")},
                                                false, std::nullopt};
        frame.add(new ActivityRow(waiting, false));
        save(&frame, QStringLiteral("activity-states"));

        Frame cards;
        AgentActivityEntry plain = sampleActivity(Kind::awaitingApproval, QStringLiteral("Rename app"));
        // The smallest request, a summary with an empty list of items.
        plain.approval = AgentApprovalRequest{QStringLiteral("Rename the test app to Tally Pro"), {}, false, std::nullopt};
        cards.add(new ActivityRow(plain, false));
        AgentActivityEntry destructive = sampleActivity(Kind::awaitingApproval, QStringLiteral("Delete keywords"));
        // Numbered from 1 to 11, matching the count in the summary below; a much longer list than
        // the three items of the first picture.
        QStringList eleven;
        for (int i = 1; i <= 11; ++i)
            eleven.append(QStringLiteral("keyword number %1").arg(i));
        destructive.approval = AgentApprovalRequest{QStringLiteral("Delete 11 keywords from Tally"), eleven, true, std::nullopt};
        cards.add(new ActivityRow(destructive, false));
        AgentActivityEntry ads = sampleActivity(Kind::awaitingApproval, QStringLiteral("Raise a daily cap"));
        // This entry carries a change card as its widget and no approval request. Its texts have
        // to agree with each other: from $20.00 to $35.00 is the rise of $15.00 it speaks of.
        ads.widget = AgentChangeCard{QStringLiteral("Update campaign Focus"), {QStringLiteral("Daily cap: $20.00 → $35.00")},
                                     QStringLiteral("Can increase spend"), QStringLiteral("Spend may rise by up to $15.00 a day.")};
        cards.add(new ActivityRow(ads, true));
        save(&cards, QStringLiteral("approval-cards"));
    }

    void widgets()
    {
        // Draws a list of widgets below one another in a fresh frame and saves it under the given
        // name. The frame and its views are gone when the call returns, so no picture affects the
        // next.
        const auto widgetFrame = [this](const QString &name, const QList<AgentWidget> &widgets, bool expand = false) {
            Frame frame;
            for (const AgentWidget &widget : widgets) {
                auto *view = frame.add(new AgentWidgetView(widget));
                // Expanding applies only to a view that has a folding list inside; for others
                // findChild() gives null and they are drawn as they are. Only the first such list
                // in a view is opened.
                if (expand)
                    if (auto *list = view->findChild<AgentFoldingList *>())
                        list->setExpanded(true);
            }
            save(&frame, name);
        };
        // An empty table above one with four rows, enough to include the gaps of rows 2 and 3.
        widgetFrame(QStringLiteral("widget-keywords-empty-partial"),
                    {AgentKeywordTable{QStringLiteral("Tracked keywords"), {}},
                     AgentKeywordTable{QStringLiteral("Tracked keywords"), keywordRows(4)}});
        // The same nine rows are saved twice, folded here and opened in the next call, so the two
        // pictures can be compared.
        widgetFrame(QStringLiteral("widget-keywords-collapsed"), {AgentKeywordTable{QStringLiteral("Tracked keywords"), keywordRows(9)}});
        widgetFrame(QStringLiteral("widget-keywords-expanded"), {AgentKeywordTable{QStringLiteral("Tracked keywords"), keywordRows(9)}},
                    true);
        // Three rows next to ten, to have a short and a long list in one picture; the ten are then
        // shown opened.
        widgetFrame(QStringLiteral("widget-terms-partial-collapsed"),
                    {AgentTermTable{QStringLiteral("Terms worth a look"), std::nullopt, termRows(3)},
                     AgentTermTable{QStringLiteral("Terms worth a look"), std::nullopt, termRows(10)}});
        widgetFrame(QStringLiteral("widget-terms-expanded"),
                    {AgentTermTable{QStringLiteral("Terms worth a look"), std::nullopt, termRows(10)}}, true);
        // Three rows are enough to include the app without its first two figures, at index 2.
        widgetFrame(QStringLiteral("widget-apps-partial-collapsed"),
                    {AgentAppTable{QStringLiteral("Who ranks"), appRows(3)}, AgentAppTable{QStringLiteral("Who ranks"), appRows(8)}});
        widgetFrame(QStringLiteral("widget-apps-expanded"), {AgentAppTable{QStringLiteral("Who ranks"), appRows(8)}}, true);
        // The inner list is one widget with four cells, not four widgets. A cell has a text and,
        // apart from it, an optional number; the rank shows "#4" and passes no number.
        widgetFrame(QStringLiteral("widget-metrics"),
                    {QList<AgentMetricCell>{{QStringLiteral("Demand"), QStringLiteral("62"), 62, Polarity::positive, {}},
                                            {QStringLiteral("Difficulty"), QStringLiteral("71"), 71, Polarity::inverse,
                                             QStringLiteral("Top results are strong apps")},
                                            {QStringLiteral("Rank"), QStringLiteral("#4"), std::nullopt, Polarity::neutral, {}},
                                            {QStringLiteral("Opportunity"), QStringLiteral("19"), 19, Polarity::positive, {}}}});
        QList<AgentHistoryPoint> history;
        const int positions[] = {18, 14, 15, 9, 7, 8, 4};
        // One point a day, from seven days before the start for index 0 to one day before it for
        // index 6.
        for (int i = 0; i < 7; ++i)
            history.append({startedAt.addDays(i - 7), positions[i], {}, {}});
        QList<AgentHistoryPoint> partial = history;
        // Index 2 is the 15 of five days before the start. It loses its position but keeps its
        // date, which leaves a gap inside the line instead of a shorter series.
        partial[2].position.reset();
        // Three series that are hard to draw in different ways: no points, two points with only
        // one position between them, and a week with a gap.
        widgetFrame(QStringLiteral("widget-history"),
                    {AgentHistorySeries{QStringLiteral("habit tracker"), {}},
                     AgentHistorySeries{QStringLiteral("habit tracker"), {{startedAt, 5, {}, {}}, {startedAt.addDays(1), std::nullopt, {}, {}}}},
                     AgentHistorySeries{QStringLiteral("habit tracker"), partial}});
        // Two widgets, themes and reviews, with two entries each. The second theme has no quote
        // and the second review no date, so both the filled and the missing form are drawn.
        widgetFrame(QStringLiteral("widget-themes-reviews"),
                    {QList<AgentThemeCell>{{QStringLiteral("Widgets on the lock screen"), 41, 5, true,
                                            QStringLiteral("I wish I could tick habits off without opening the app")},
                                           {QStringLiteral("Subscription price"), 27, 8, false, std::nullopt}},
                     QList<AgentReviewCell>{{QUuid::createUuid(), QStringLiteral("Love it, but the reminders come at the wrong time."),
                                             QStringLiteral("Streaks"), 4, startedAt.addDays(-3), false},
                                            {QUuid::createUuid(), QStringLiteral("Lost all my data after the update."),
                                             QStringLiteral("Habitica"), 1, std::nullopt, true}}});
        // The second campaign lacks both its amount and its summary. The change cards go from no
        // lines at all to ten, the number its title names.
        widgetFrame(QStringLiteral("widget-campaigns-changes"),
                    {QList<AgentCampaignCell>{{1, QStringLiteral("Focus"), QStringLiteral("ENABLED"), QStringLiteral("$35.00"),
                                               QStringLiteral("2 ad groups · 14 keywords")},
                                              {2, QStringLiteral("Brand"), QStringLiteral("PAUSED"), std::nullopt, std::nullopt}},
                     AgentChangeCard{QStringLiteral("Pause campaign Brand"), {}, QStringLiteral("Cannot increase spend"), std::nullopt},
                     AgentChangeCard{QStringLiteral("Add 10 keywords to Focus"),
                                     {QStringLiteral("+ habit tracker (EXACT) $1.20"), QStringLiteral("+ streak app (EXACT) $0.90"),
                                      QStringLiteral("+ daily habits (EXACT) $0.80"), QStringLiteral("+ routine (BROAD) $0.50"),
                                      QStringLiteral("+ goal app (EXACT) $0.70"), QStringLiteral("+ self care (BROAD) $0.40"),
                                      QStringLiteral("+ mood log (EXACT) $0.60"), QStringLiteral("+ water (BROAD) $0.30"),
                                      QStringLiteral("+ sleep (BROAD) $0.30"), QStringLiteral("+ focus (EXACT) $0.90")},
                                     QStringLiteral("Can increase spend"), QStringLiteral("Daily cap stays $35.00.")}});
    }

    // One finished reply that holds each kind of block, drawn as a transcript row.
    void markdown()
    {
        Frame frame;
        AgentReplyEntry reply;
        reply.isStreaming = false;
        // Includes the awkward cases too: an HTML tag that must stay text, a numbered list
        // starting at 3, a fence with a language name and a table whose last row is one cell
        // short.
        reply.markdown = QStringLiteral(
            "# Heading one\n## Heading two\n### Heading three\n#### Heading four\n\n"
            "A paragraph with **strong**, *emphasis*, `code`, ~~struck~~ and a [link](https://example.com); "
            "<img src=x> stays text.\n\n- bullet one\n- bullet two\n\n3) third\n4) fourth\n\n> A quote that wraps onto "
            "a second line when it is long enough.\n\n```swift\nlet rank = 4\nprint(rank)\n```\n\n"
            "| Term | Demand | Rank |\n|---|---|---|\n| habit tracker | 62 | #4 |\n| streak | 40 |\n\n---\n\nThe end.");
        frame.add(new AgentEntryView(reply, false))->setEntry(reply, false);
        save(&frame, QStringLiteral("markdown-blocks"));
    }

private:
    QString m_out;
    QString m_appearance;
};

} // namespace

int main(int argc, char **argv)
{
    // Comes first because widgets and palettes need the application object.
    QApplication app(argc, argv);
    Theme::install();
    // Keeps animations from being caught half-way in a picture.
    Motion::setEnabled(false);
    // Fixes how numbers and dates are written, so the pictures do not depend on the settings of
    // the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString out =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + QStringLiteral("/assistant-gallery");
    // Creates missing parent folders too and accepts one that already exists. If it cannot be
    // made, the saves below fail and the exit code tells.
    QDir().mkpath(out);
    bool ok = true;
    for (const char *name : {"light", "dark"}) {
        const QString appearance = QLatin1String(name);
        // Set before the scene's widgets are created, so they are built in the appearance their
        // file name states.
        Theme::applyAppearance(appearance);
        // Runs one drawing method on a Gallery of its own, so apps, keywords and replies set up in
        // one scene do not reach the next. New scenes need only another call below.
        const auto scene = [&](void (Gallery::*render)()) {
            Gallery gallery(out, appearance);
            gallery.begin();
            (gallery.*render)();
            gallery.end();
            // One failed scene is enough to make the result false; the remaining scenes still run.
            ok = gallery.ok && ok;
        };
        scene(&Gallery::buttons);
        scene(&Gallery::emptyStates);
        scene(&Gallery::transcript);
        scene(&Gallery::rows);
        scene(&Gallery::activities);
        scene(&Gallery::widgets);
        scene(&Gallery::markdown);
    }
    // Zero only if each picture was written in both appearances, so a script can rely on the exit
    // code.
    return ok ? 0 : 1;
}
