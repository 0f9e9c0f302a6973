/*
 * Reads Markdown text line by line into a flat list of blocks, and can do so again cheaply as the
 * text grows. Parser's run() looks at the line under a shared cursor and passes it to the method
 * for its kind, which moves the cursor past what it used; lines nobody claims gather as a
 * paragraph, which is flushed before another block is added. On the way it notes the last blank
 * line that closes off everything before it. MarkdownStream keeps the blocks up to there and
 * parses only the rest on the next call.
 */
#include "Views/Assistant/MarkdownBlock.h"

#include <QTextBoundaryFinder>

namespace Velmora::Views {

namespace {

// Tabs and Unicode space separators, the no-break space among them. Line breaks don't count, so
// trimmed() leaves them in place.
bool isWhite(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Line feed, vertical tab, form feed, carriage return, next line, and the Unicode line and
// paragraph separators.
bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString trimmed(const QString &s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && isWhite(s.at(from)))
        ++from;
    while (to > from && isWhite(s.at(to - 1)))
        --to;
    return s.mid(from, to - from);
}

// For joined paragraph text, where blank edges may include line breaks; text of nothing but white
// space comes back empty.
QString fullyTrimmed(const QString &s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && (isWhite(s.at(from)) || isLineBreak(s.at(from))))
        ++from;
    while (to > from && (isWhite(s.at(to - 1)) || isLineBreak(s.at(to - 1))))
        --to;
    return s.mid(from, to - from);
}

// The lines of the text, and where each begins in it.
QStringList splitLines(const QString &text, QList<qsizetype> *starts)
{
    // Both lists end up equally long: "a\n" gives the lines "a" and "" with starts 0 and 2, and an
    // empty text gives one empty line at 0.
    QStringList lines;
    qsizetype begin = 0;
    starts->append(0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text.at(i))) {
            lines.append(text.mid(begin, i - begin));
            begin = i + 1;
            starts->append(begin);
        }
    }
    lines.append(text.mid(begin));
    return lines;
}

// True when `at` falls between two user-perceived characters of s.
bool atGraphemeBoundary(const QString &s, qsizetype at)
{
    if (at <= 0 || at >= s.size())
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    finder.setPosition(at);
    return finder.isAtBoundary();
}

// A prefix test on user-perceived characters: "-" followed by a combining mark is no "-".
bool hasPrefix(const QString &s, QStringView prefix)
{
    return s.startsWith(prefix) && atGraphemeBoundary(s, prefix.size());
}

// Expects a trimmed line. Text after the backticks doesn't matter, so the same test finds the
// opening and the closing fence.
bool hasFence(const QString &t)
{
    return hasPrefix(t, u"```");
}

// Needs three or more of one mark and nothing else: "----" is a rule, while "- - -" is not and is
// read as a bullet item.
bool isRule(const QString &t)
{
    if (t.size() < 3)
        return false;
    const QChar mark = t.at(0);
    if (mark != u'-' && mark != u'*' && mark != u'_')
        return false;
    for (QChar c : t)
        if (c != mark)
            return false;
    return true;
}

// No space is needed after the marks, so "#Title" is a heading. Levels 5 and 6 are folded into 4,
// while seven marks, or marks with no text after them, give none and the line can become paragraph
// text.
std::optional<MarkdownBlock> parseHeading(const QString &t)
{
    qsizetype n = 0;
    while (n < t.size() && t.at(n) == u'#')
        ++n;
    // A mark joined to a following combining character is not a "#".
    while (n > 0 && !atGraphemeBoundary(t, n))
        --n;
    if (n == 0 || n > 6)
        return std::nullopt;
    const QString text = trimmed(t.mid(n));
    if (text.isEmpty())
        return std::nullopt;
    return MarkdownBlock::heading(int(std::min<qsizetype>(n, 4)), text);
}

// The line must start with a pipe and hold at least one dash or colon: "|---|:-:|" passes, "| |"
// does not. This is what tells a table from a paragraph that happens to start with a pipe.
bool isTableSeparator(const QString &line)
{
    const QString t = trimmed(line);
    if (!hasPrefix(t, u"|"))
        return false;
    bool any = false;
    for (QChar c : t) {
        if (c == u' ' || c == u'|')
            continue;
        if (c != u'-' && c != u':')
            return false;
        any = true;
    }
    return any;
}

// Drops one outer pipe at each end but keeps empty cells between: "| a | | b |" gives "a", "" and
// "b".
QStringList tableCells(const QString &line)
{
    QString t = trimmed(line);
    if (t.startsWith(u'|'))
        t.remove(0, 1);
    if (t.endsWith(u'|'))
        t.chop(1);
    QStringList cells = t.split(u'|');
    for (QString &cell : cells)
        cell = trimmed(cell);
    return cells;
}

// The columns' alignments of a separator line; empty when none is centred or trailing.
QList<MarkdownBlock::Alignment> tableAlignments(const QString &separator)
{
    QList<MarkdownBlock::Alignment> alignments;
    bool marked = false;
    // "|---|:-:|--:|" gives leading, center, trailing. A cell of a single colon both starts and
    // ends with it, and the size test makes it leading.
    for (const QString &cell : tableCells(separator)) {
        const QString mark = QString(cell).remove(u' ');
        const bool trailing = mark.endsWith(u':');
        const bool leading = mark.startsWith(u':');
        if (trailing && leading && mark.size() > 1)
            alignments.append(MarkdownBlock::Alignment::center);
        else if (trailing && !leading)
            alignments.append(MarkdownBlock::Alignment::trailing);
        else
            alignments.append(MarkdownBlock::Alignment::leading);
        marked = marked || alignments.last() != MarkdownBlock::Alignment::leading;
    }
    return marked ? alignments : QList<MarkdownBlock::Alignment>();
}

// The length of the numerals at the start of t, counted in UTF-16 units.
qsizetype numeralPrefix(const QString &t)
{
    qsizetype at = 0;
    while (at < t.size()) {
        // Numerals outside the basic plane take two UTF-16 units, so a pair is decoded as one
        // character and stepped over whole.
        const char32_t code = t.at(at).isHighSurrogate() && at + 1 < t.size()
                                  ? QChar::surrogateToUcs4(t.at(at), t.at(at + 1))
                                  : t.at(at).unicode();
        if (!QChar::isNumber(code))
            break;
        at += QChar::requiresSurrogates(code) ? 2 : 1;
    }
    return at;
}

// Accepts numerals followed by ". " or ") ": "12. Milk" gives "Milk", while "1.5 kg" gives none.
// As the line arrives trimmed, a bare "1." has lost its space and is no item yet.
std::optional<QString> orderedItemText(const QString &t)
{
    const qsizetype digits = numeralPrefix(t);
    if (digits == 0 || !atGraphemeBoundary(t, digits))
        return std::nullopt;
    const QString rest = t.mid(digits);
    if (!hasPrefix(rest, u". ") && !hasPrefix(rest, u") "))
        return std::nullopt;
    return trimmed(rest.mid(2));
}

// "3. x" gives 3. Numerals other than 0 to 9, and numbers too large for 64 bits, fall back to 1.
qint64 listStart(const QString &t)
{
    const QString digits = t.left(numeralPrefix(t));
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return 1;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? value : 1;
}

bool isBulletItem(const QString &u)
{
    return hasPrefix(u, u"- ") || hasPrefix(u, u"* ") || hasPrefix(u, u"+ ");
}

// Good for one run: the cursor, the open paragraph and the finished blocks live in members that
// are not reset.
class Parser
{
public:
    explicit Parser(const QString &markdown) : m_lines(splitLines(markdown, &m_starts)) {}

    // After run(): the blocks before the last blank line outside code whose line break has come,
    // and where the line after it begins. No later text can change those blocks, and the text
    // from there on parses on its own: nothing carries over a blank line.
    qsizetype settledBlocks() const { return m_settledBlocks; }
    qsizetype settledLength() const { return m_settledLength; }

    // Each branch moves the cursor on by at least one line, which is what ends the loop; list()
    // and quote() do so because they accept the very line that was tested here.
    QList<MarkdownBlock> run()
    {
        while (m_at < m_lines.size()) {
            const QString t = trimmed(m_lines.at(m_at));
            if (hasFence(t)) {
                fencedCode(t);
            } else if (t.isEmpty()) {
                flushParagraph();
                // A blank last line settles nothing, as more text may still land on it. For
                // "a\n\nb" the blank line settles one block and a length of 3, the place where "b"
                // starts.
                if (m_at + 1 < m_lines.size()) {
                    m_settledBlocks = m_blocks.size();
                    m_settledLength = m_starts.at(m_at + 1);
                }
                ++m_at;
            } else if (isRule(t)) {
                flushParagraph();
                m_blocks.append(MarkdownBlock::rule());
                ++m_at;
            } else if (auto heading = parseHeading(t)) {
                flushParagraph();
                m_blocks.append(*heading);
                ++m_at;
            } else if (hasPrefix(t, u"|") && m_at + 1 < m_lines.size() && isTableSeparator(m_lines.at(m_at + 1))) {
                // The header is recognised only with its separator below it, so until that line
                // has arrived it reads as paragraph text.
                table(t);
            } else if (isBulletItem(t) || orderedItemText(t)) {
                list(t);
            } else if (hasPrefix(t, u">")) {
                quote();
            } else {
                m_paragraph.append(m_lines.at(m_at));
                ++m_at;
            }
        }
        flushParagraph();
        return m_blocks;
    }

private:
    // Does nothing when no lines have gathered, so each block method can call it first to keep the
    // reading order.
    void flushParagraph()
    {
        const QString text = fullyTrimmed(m_paragraph.join(u'\n'));
        m_paragraph.clear();
        if (!text.isEmpty())
            m_blocks.append(MarkdownBlock::paragraph(text));
    }

    // Lines inside are kept untrimmed, and blank ones never reach run(), so they settle nothing.
    // Without a closing fence the code runs to the end of the text; the cursor then stops one past
    // the last line, which run()'s test allows for.
    void fencedCode(const QString &t)
    {
        flushParagraph();
        const QString rest = trimmed(t.mid(3));
        const std::optional<QString> language = rest.isEmpty() ? std::nullopt : std::optional(rest);
        QStringList code;
        ++m_at;
        while (m_at < m_lines.size() && !hasFence(trimmed(m_lines.at(m_at))))
            code.append(m_lines.at(m_at++));
        ++m_at; // the closing fence, or past the end
        m_blocks.append(MarkdownBlock::code(code.join(u'\n'), language));
    }

    void table(const QString &t)
    {
        flushParagraph();
        const QStringList headers = tableCells(t);
        const QList<MarkdownBlock::Alignment> alignments = tableAlignments(m_lines.at(m_at + 1));
        QList<QStringList> rows;
        // Skips the header and the separator; rows follow until a line doesn't start with a pipe.
        m_at += 2;
        while (m_at < m_lines.size() && hasPrefix(trimmed(m_lines.at(m_at)), u"|"))
            rows.append(tableCells(m_lines.at(m_at++)));
        m_blocks.append(MarkdownBlock::table(headers, rows, alignments));
    }

    // The first line decides between bullets and numbers, and an unindented item of the other sort
    // ends the list. Lines are tested trimmed, so indented items of the same sort join this one
    // flat list.
    void list(const QString &t)
    {
        flushParagraph();
        const bool ordered = !isBulletItem(t);
        QStringList items;
        for (; m_at < m_lines.size(); ++m_at) {
            const QString &line = m_lines.at(m_at);
            const QString u = trimmed(line);
            if (!ordered && isBulletItem(u)) {
                items.append(trimmed(u.mid(2)));
            } else if (auto item = ordered ? orderedItemText(u) : std::nullopt) {
                items.append(*item);
            } else if (!u.isEmpty() && !items.isEmpty() && line.startsWith(u"  ") && !parseHeading(u)) {
                // A line indented by two spaces continues the item above: "- a" and then "  b"
                // give "a b". A blank line or a heading ends the list instead.
                items.last() += u' ' + u;
            } else {
                break;
            }
        }
        // Only the first number is kept; items written 3 and 7 are later counted as 3 and 4.
        m_blocks.append(MarkdownBlock::list(items, ordered, ordered ? listStart(t) : 1));
    }

    void quote()
    {
        flushParagraph();
        QStringList parts;
        for (; m_at < m_lines.size(); ++m_at) {
            const QString u = trimmed(m_lines.at(m_at));
            if (!hasPrefix(u, u">"))
                break;
            // Removes one mark per line, so a nested quote keeps its inner ">", and a lone ">"
            // leaves an empty line in the text.
            parts.append(trimmed(u.mid(1)));
        }
        m_blocks.append(MarkdownBlock::quote(parts.join(u'\n')));
    }

    // Must stay declared before m_lines: members are initialised in this order, and splitting the
    // lines fills this list.
    QList<qsizetype> m_starts;
    QStringList m_lines;
    qsizetype m_at = 0;
    qsizetype m_settledBlocks = 0;
    qsizetype m_settledLength = 0;
    QStringList m_paragraph;
    QList<MarkdownBlock> m_blocks;
};

} // namespace

MarkdownBlock MarkdownBlock::heading(int level, const QString &text)
{
    MarkdownBlock block;
    block.kind = Kind::heading;
    block.level = level;
    block.text = text;
    return block;
}

MarkdownBlock MarkdownBlock::paragraph(const QString &text)
{
    MarkdownBlock block;
    block.text = text;
    return block;
}

MarkdownBlock MarkdownBlock::list(const QStringList &items, bool ordered, qint64 start)
{
    MarkdownBlock block;
    block.kind = Kind::list;
    block.items = items;
    block.ordered = ordered;
    block.start = start;
    return block;
}

MarkdownBlock MarkdownBlock::quote(const QString &text)
{
    MarkdownBlock block;
    block.kind = Kind::quote;
    block.text = text;
    return block;
}

MarkdownBlock MarkdownBlock::code(const QString &text, std::optional<QString> language)
{
    MarkdownBlock block;
    block.kind = Kind::code;
    block.text = text;
    block.language = std::move(language);
    return block;
}

MarkdownBlock MarkdownBlock::table(const QStringList &headers, const QList<QStringList> &rows,
                                   const QList<Alignment> &alignments)
{
    MarkdownBlock block;
    block.kind = Kind::table;
    block.headers = headers;
    block.rows = rows;
    block.alignments = alignments;
    return block;
}

// Columns past the marked ones, and tables with no marks at all, count as leading.
MarkdownBlock::Alignment MarkdownBlock::alignment(qsizetype column) const
{
    return alignments.value(column, Alignment::leading);
}

MarkdownBlock MarkdownBlock::rule()
{
    MarkdownBlock block;
    block.kind = Kind::rule;
    return block;
}

QList<MarkdownBlock> MarkdownBlock::parse(const QString &markdown)
{
    return Parser(markdown).run();
}

// For "a\n\nb" and then "a\n\nbc", the first call settles one block and 3 characters, so the
// second parses only "bc" and replaces the block after "a". The returned list is the member itself
// and changes with the next call.
const QList<MarkdownBlock> &MarkdownStream::blocks(const QString &markdown)
{
    // Text that isn't a continuation of the last one makes the settled counts meaningless, so all
    // state starts over.
    if (markdown.size() < m_text.size() || !markdown.startsWith(m_text)) {
        m_text.clear();
        m_blocks.clear();
        m_settledBlocks = 0;
        m_settledLength = 0;
    }
    // Taken before the counts grow: only blocks settled by earlier calls were left alone in this
    // one.
    m_unchanged = m_settledBlocks;
    m_text = markdown;
    Parser parser(m_settledLength == 0 ? markdown : markdown.mid(m_settledLength));
    QList<MarkdownBlock> tail = parser.run();
    m_blocks.resize(m_settledBlocks);
    m_blocks.append(std::move(tail));
    // The tail's counts start at its own beginning, so they are added to the old ones rather than
    // replacing them.
    m_settledBlocks += parser.settledBlocks();
    m_settledLength += parser.settledLength();
    return m_blocks;
}

// The blocks come without their settled position, so the counts go to zero and the next call
// parses from the start.
void MarkdownStream::restart(const QString &markdown, const QList<MarkdownBlock> &blocks)
{
    m_text = markdown;
    m_blocks = blocks;
    m_settledBlocks = 0;
    m_settledLength = 0;
    m_unchanged = 0;
}

size_t MarkdownBlock::identity() const
{
    return qHash(*this);
}

// Rows and alignments are folded in one by one, each result seeding the next, so their order
// counts. The language's presence is hashed apart from its text, which tells no language from an
// empty one. Different blocks can still share a hash.
size_t qHash(const MarkdownBlock &block, size_t seed)
{
    size_t rowsHash = 0;
    for (const QStringList &row : block.rows)
        rowsHash = qHashMulti(rowsHash, row);
    size_t alignmentsHash = 0;
    for (const MarkdownBlock::Alignment alignment : block.alignments)
        alignmentsHash = qHashMulti(alignmentsHash, int(alignment));
    return qHashMulti(seed, int(block.kind), block.level, block.text, block.items, block.ordered, block.start,
                      block.language.has_value(), block.language.value_or(QString()), block.headers, rowsHash,
                      alignmentsHash);
}

} // namespace Velmora::Views
