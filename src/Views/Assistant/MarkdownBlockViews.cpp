#include "Views/Assistant/MarkdownBlockViews.h"

#include "Views/Assistant/MarkdownInline.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// A rounded box with a fill and an inner border in the primary colour.
class RoundedBox final : public QWidget
{
public:
    RoundedBox(qreal fillOpacity, QWidget *parent = nullptr) : QWidget(parent), m_fillOpacity(fillOpacity) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor primary = Palette::primary(palette());
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Palette::withOpacity(primary, 0.07), 1));
        painter.setBrush(Palette::withOpacity(primary, m_fillOpacity));
        painter.drawRoundedRect(box, 8, 8);
    }

private:
    qreal m_fillOpacity;
};

class FilledStrip final : public QWidget
{
public:
    enum class Kind { rule, quoteBar };
    explicit FilledStrip(Kind kind) : m_kind(kind)
    {
        if (kind == Kind::rule)
            setFixedHeight(1);
        else
            setFixedWidth(3);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        if (m_kind == Kind::rule) {
            painter.fillRect(rect(), Palette::subtleFill(palette()));
        } else {
            painter.setBrush(Palette::withOpacity(Palette::accent(palette()), 0.55));
            painter.drawRoundedRect(QRectF(0, 0, 2.5, height()), 1.25, 1.25);
        }
    }

private:
    Kind m_kind;
};

QScrollArea *sidewaysScroller(QWidget *content)
{
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(false);
    area->setWidget(content);
    area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    content->adjustSize();
    area->setFixedHeight(content->sizeHint().height());
    return area;
}

QWidget *headingView(const MarkdownBlock &block, const QColor &colour)
{
    static constexpr qreal sizes[] = {16, 14.5, 13.5, 12.5};
    auto *label = new ReplyTextLabel(inlineText(block.text), Typography::systemFont(sizes[block.level - 1], QFont::DemiBold), colour);
    label->setContentsMargins(0, 2, 0, 0);
    return label;
}

QWidget *listView(const MarkdownBlock &block, const QColor &colour, const QFont &font)
{
    auto *view = new QWidget;
    auto *rows = new QVBoxLayout(view);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    for (qsizetype at = 0; at < block.items.size(); ++at) {
        auto *row = new QHBoxLayout;
        row->setSpacing(7);
        QLabel *marker;
        if (block.ordered) {
            marker = new QLabel(QString::number(block.start + at) + u'.');
            marker->setFont(Typography::systemFont(12, QFont::Medium));
            marker->setStyleSheet(QStringLiteral("color: %1").arg(Palette::withOpacity(colour, 0.65).name(QColor::HexArgb)));
            marker->setMinimumWidth(16);
        } else {
            marker = new QLabel(QStringLiteral("\u2022"));
            marker->setFont(Typography::systemFont(12, QFont::Bold));
            marker->setStyleSheet(QStringLiteral("color: %1").arg(Palette::accent(view->palette()).name()));
            marker->setMinimumWidth(8);
        }
        marker->setAlignment(Qt::AlignRight | Qt::AlignTop);
        row->addWidget(marker, 0, Qt::AlignTop);
        row->addWidget(new ReplyTextLabel(inlineText(block.items.at(at)), font, colour), 1);
        rows->addLayout(row);
    }
    return view;
}

QWidget *quoteView(const MarkdownBlock &block, const QColor &colour, const QFont &font)
{
    auto *view = new QWidget;
    auto *row = new QHBoxLayout(view);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(9);
    row->addWidget(new FilledStrip(FilledStrip::Kind::quoteBar));
    row->addWidget(new ReplyTextLabel(inlineText(block.text), font, Palette::withOpacity(colour, 0.85)), 1);
    return view;
}

QWidget *codeView(const MarkdownBlock &block, const QColor &colour)
{
    auto *box = new RoundedBox(0.05);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *code = new QLabel(block.text);
    code->setTextFormat(Qt::PlainText);
    code->setFont(Typography::monoFont(11.5));
    code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    code->setStyleSheet(QStringLiteral("color: %1; padding: 9px; background: transparent").arg(colour.name(QColor::HexArgb)));
    layout->addWidget(sidewaysScroller(code));
    return box;
}

QWidget *tableCell(const QString &text, bool header, const QColor &colour)
{
    auto *cell = new QLabel(markdownTableCellText(text));
    cell->setTextFormat(Qt::PlainText);
    cell->setWordWrap(false);
    cell->setFont(Typography::systemFont(11.5, header ? QFont::DemiBold : QFont::Normal));
    cell->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cell->setMinimumWidth(62 + 18);
    cell->setContentsMargins(9, header ? 7 : 6, 9, header ? 7 : 6);
    cell->setStyleSheet(QStringLiteral("color: %1").arg(Palette::withOpacity(colour, header ? 0.7 : 1).name(QColor::HexArgb)));
    return cell;
}

QWidget *tableView(const MarkdownBlock &block, const QColor &colour)
{
    qsizetype columns = block.headers.size();
    for (const QStringList &row : block.rows)
        columns = std::max(columns, row.size());
    auto *content = new RoundedBox(0.03);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto addRow = [&](const QStringList &cells, bool header, bool striped) {
        auto *row = new QWidget;
        if (striped)
            row->setStyleSheet(QStringLiteral("background: %1").arg(Palette::withOpacity(Palette::primary(row->palette()), 0.02).name(QColor::HexArgb)));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        for (qsizetype c = 0; c < columns; ++c)
            line->addWidget(tableCell(c < cells.size() ? cells.at(c) : QString(), header, colour), 0, Qt::AlignTop);
        line->addStretch(1);
        stack->addWidget(row);
    };
    addRow(block.headers, true, false);
    for (qsizetype r = 0; r < block.rows.size(); ++r) {
        stack->addWidget(new FilledStrip(FilledStrip::Kind::rule));
        addRow(block.rows.at(r), false, r % 2 == 1);
    }
    return sidewaysScroller(content);
}

} // namespace

ReplyTextLabel::ReplyTextLabel(const QString &html, const QFont &font, const QColor &colour, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setText(html);
    setFont(font);
    setWordWrap(true);
    // A wrapped label may be given more height than its lines need; the text stays at the top.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
    QPalette textPalette = palette();
    textPalette.setColor(QPalette::WindowText, colour);
    setPalette(textPalette);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(this, &QLabel::linkActivated, this, [](const QString &link) {
        const QUrl url(link, QUrl::StrictMode);
        if (isOpenableLink(url))
            QDesktopServices::openUrl(url);
    });
}

QString markdownTableCellText(const QString &cell)
{
    QString text = cell;
    text.remove(QStringLiteral("**"));
    text.remove(u'`');
    return text;
}

QWidget *makeMarkdownBlockView(const MarkdownBlock &block, const QColor &textColour, const QFont &font)
{
    switch (block.kind) {
    case MarkdownBlock::Kind::heading:
        return headingView(block, textColour);
    case MarkdownBlock::Kind::paragraph:
        return new ReplyTextLabel(inlineText(block.text), font, textColour);
    case MarkdownBlock::Kind::list:
        return listView(block, textColour, font);
    case MarkdownBlock::Kind::quote:
        return quoteView(block, textColour, font);
    case MarkdownBlock::Kind::code:
        return codeView(block, textColour);
    case MarkdownBlock::Kind::table:
        return tableView(block, textColour);
    case MarkdownBlock::Kind::rule: {
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->addWidget(new FilledStrip(FilledStrip::Kind::rule));
        return holder;
    }
    }
    return new QWidget;
}

} // namespace Velmora::Views
