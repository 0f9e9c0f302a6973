/*
 * Builds the row for one transcript entry according to which alternative the AgentEntry variant
 * holds. The constructor runs the matching build function, which creates the child widgets, and
 * then setEntry(), which fills in what may change. Later calls to setEntry() must pass the same
 * kind of entry, because it uses child pointers that only the matching build function sets. A user
 * row is final once built. The retry button and the activity row do not act themselves: their
 * signals leave through the view's own.
 */
#include "Views/Assistant/AgentEntryView.h"

#include "Views/Assistant/ActivityRow.h"
#include "Views/Assistant/AgentMarks.h"
#include "Views/Assistant/MarkdownView.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtMath>

namespace Velmora::Views {

using namespace Assistant;

namespace {

// A wrapped text that asks for the width its longest line needs, so a bubble hugs a short message
// and a long one wraps only at the width the row leaves it (a plain word-wrapped label asks for a
// fraction of that and wraps early).
class NaturalWidthText final : public QLabel
{
public:
    using QLabel::QLabel;

    // Lays the text out in a temporary document with no width set, so its ideal width is that of
    // the longest unwrapped line. An ideal width of 80.3 without margins gives 81 + 2 = 83; the 2
    // spare pixels keep small measuring differences from forcing a wrap. The height is the label's
    // own for that width.
    QSize sizeHint() const override
    {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(font());
        document.setPlainText(text());
        const QMargins margins = contentsMargins();
        const int width = qCeil(document.idealWidth()) + margins.left() + margins.right() + 2 * margin() + 2;
        return {width, heightForWidth(width)};
    }
};

QLabel *selectableText(const QString &text, const QFont &font, const QColor &colour)
{
    auto *label = new NaturalWidthText(text);
    // Plain text keeps markup typed in a message visible as characters instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    return label;
}

// A rounded fill behind a row's content.
class Backing final : public QWidget
{
public:
    // Takes a function rather than a colour, so the fill is worked out from the current palette at
    // each paint.
    Backing(std::function<QColor(const QPalette &)> fill, qreal radius) : m_fill(std::move(fill)), m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill(palette()));
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    std::function<QColor(const QPalette &)> m_fill;
    qreal m_radius;
};

QColor noticeTint(AgentNoticeEntry::Kind kind, const QPalette &palette)
{
    switch (kind) {
    case AgentNoticeEntry::Kind::info:
        return Palette::secondary(palette);
    case AgentNoticeEntry::Kind::warning:
        return Palette::attention();
    case AgentNoticeEntry::Kind::failure:
        return Palette::poor();
    }
    // Reached only for a value outside the named kinds. The switch has no default, so a compiler
    // can warn when a new kind is not handled.
    return Palette::secondary(palette);
}

} // namespace

AgentEntryView::AgentEntryView(const AgentEntry &entry, bool isAdsTool, Store::AppStore *store, QWidget *parent)
    : QWidget(parent), m_id(Assistant::entryId(entry))
{
    if (const auto *user = std::get_if<AgentUserEntry>(&entry))
        buildUser(*user);
    else if (std::holds_alternative<AgentReplyEntry>(entry))
        buildReply();
    else if (const auto *notice = std::get_if<AgentNoticeEntry>(&entry))
        buildNotice(*notice);
    else if (const auto *activity = std::get_if<AgentActivityEntry>(&entry))
        buildActivity(*activity, isAdsTool, store);
    // A new row starts without an offer to retry; a failure shows its button only once a later
    // setEntry() asks for it.
    setEntry(entry, false);
}

void AgentEntryView::buildUser(const AgentUserEntry &entry)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The fixed 36 pixels stay free on the left even for a long message, and the stretch pushes a
    // short one to the right edge.
    row->addSpacing(36);
    row->addStretch(1);
    auto *stack = new QVBoxLayout;
    stack->setSpacing(3);
    auto *bubble = new Backing([](const QPalette &pal) { return Palette::fillForWhiteLabel(Palette::accent(pal)); }, 13);
    auto *inside = new QVBoxLayout(bubble);
    inside->setContentsMargins(11, 8, 11, 8);
    inside->addWidget(selectableText(entry.text, Typography::systemFont(12.5), Qt::white));
    stack->addWidget(bubble, 0, Qt::AlignRight);
    // The context line is optional; without it the bubble stands alone and no empty label takes up
    // spacing.
    if (entry.context) {
        auto *context = new QLabel(*entry.context);
        context->setTextFormat(Qt::PlainText);
        context->setFont(Typography::systemFont(9.5));
        context->setStyleSheet(QStringLiteral("color: %1").arg(Palette::tertiary(palette()).name(QColor::HexArgb)));
        stack->addWidget(context, 0, Qt::AlignRight);
    }
    row->addLayout(stack);
}

// Creates both the text and the dots; setEntry() decides which show. A streaming reply with no
// text shows the dots alone, one with text shows both, and a finished one shows only its text.
void AgentEntryView::buildReply()
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *mark = new AgentMark(15, Palette::accent(palette()));
    row->addWidget(mark, 0, Qt::AlignTop);
    auto *stack = new QVBoxLayout;
    stack->setSpacing(6);
    m_markdown = new MarkdownView(Palette::primary(palette()), Typography::systemFont(12.5));
    stack->addWidget(m_markdown);
    m_dots = new TypingDots;
    stack->addWidget(m_dots);
    row->addLayout(stack, 1);
}

void AgentEntryView::buildNotice(const AgentNoticeEntry &entry)
{
    const QColor tint = noticeTint(entry.kind, palette());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The tint is captured by value and the palette argument ignored, so the box keeps the same
    // colour as the icon, which is drawn once below.
    auto *box = new Backing([tint](const QPalette &) { return Palette::withOpacity(tint, 0.07); }, 9);
    outer->addWidget(box);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(9, 9, 9, 9);
    row->setSpacing(7);
    // Indexed by the numeric value of the kind, so the order must match the enumerators of Kind,
    // and a new kind needs an entry here or the index runs past the end.
    static const char *symbols[] = {"info.circle", "exclamationmark.triangle", "exclamationmark.octagon"};
    auto *icon = new QLabel;
    icon->setPixmap(QPixmap::fromImage(Symbols::image(QString::fromLatin1(symbols[int(entry.kind)]), 11, tint, devicePixelRatioF())));
    icon->setContentsMargins(0, 1, 0, 0);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *stack = new QVBoxLayout;
    stack->setSpacing(6);
    const QColor textColour = entry.kind == AgentNoticeEntry::Kind::info ? Palette::secondary(palette()) : Palette::primary(palette());
    m_noticeText = selectableText(entry.text, Typography::systemFont(11.5), textColour);
    stack->addWidget(m_noticeText);
    // Remembered because setEntry() needs it later; notices of other kinds leave m_retry null.
    m_isFailure = entry.kind == AgentNoticeEntry::Kind::failure;
    if (m_isFailure) {
        m_retry = new QPushButton(QStringLiteral("Try again"));
        m_retry->setFont(Typography::systemFont(11));
        connect(m_retry, &QPushButton::clicked, this, &AgentEntryView::retryRequested);
        stack->addWidget(m_retry, 0, Qt::AlignLeft);
    }
    row->addLayout(stack, 1);
}

// The store is passed on as it came, and it may be null, which is the constructor's default. The
// three signals carry the entry's id through unchanged.
void AgentEntryView::buildActivity(const AgentActivityEntry &entry, bool isAdsTool, Store::AppStore *store)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_activity = new ActivityRow(entry, isAdsTool, store);
    layout->addWidget(m_activity);
    connect(m_activity, &ActivityRow::approveRequested, this, &AgentEntryView::approveRequested);
    connect(m_activity, &ActivityRow::declineRequested, this, &AgentEntryView::declineRequested);
    connect(m_activity, &ActivityRow::sendAdsChangeRequested, this, &AgentEntryView::sendAdsChangeRequested);
}

// Changes contents and visibility only and creates no widgets, so it can run for each streamed
// piece of a reply. For a notice only the text follows; its icon, tint and retry button stay those
// of the kind it was built with.
void AgentEntryView::setEntry(const AgentEntry &entry, bool offersRetry)
{
    if (const auto *reply = std::get_if<AgentReplyEntry>(&entry)) {
        m_markdown->setMarkdown(reply->markdown);
        // An empty text view is hidden so that it takes no height or spacing above the dots.
        m_markdown->setVisible(!reply->markdown.isEmpty());
        m_dots->setVisible(reply->isStreaming);
    } else if (const auto *activity = std::get_if<AgentActivityEntry>(&entry)) {
        m_activity->setActivity(*activity);
    } else if (const auto *notice = std::get_if<AgentNoticeEntry>(&entry)) {
        m_noticeText->setText(notice->text);
    }
    if (m_retry)
        m_retry->setVisible(m_isFailure && offersRetry);
}

// Uses the same 15-pixel mark and gap of 8 as buildReply(), so the dots stand at the same distance
// from the left edge in both rows.
AgentThinkingRow::AgentThinkingRow(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new AgentMark(15, Palette::accent(palette())));
    row->addWidget(new TypingDots);
    row->addStretch(1);
}

} // namespace Velmora::Views
