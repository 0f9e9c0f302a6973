/*
 * Turns inline Markdown into Qt rich text in two passes. The first walks the source with one
 * shared position and cuts it into pieces: literal text, finished HTML for code spans and links,
 * and runs of emphasis marks. The second pairs those runs and hangs tags on them, which has to
 * wait until the whole text is cut, since a run's partner may come much later. Joining the pieces
 * in order gives the result, and marks left without a partner come out as plain characters. Link
 * labels go through a nested renderer that makes no links.
 */
#include "Views/Assistant/MarkdownInline.h"

#include <vector>

namespace Velmora::Views {

namespace {

// Both tests are needed because Unicode files marks such as $, +, <, ` and ~ under symbols, not
// punctuation.
bool isAsciiPunctuation(QChar c)
{
    return c.unicode() < 128 && (c.isPunct() || c.isSymbol());
}

bool isPunctuation(QChar c)
{
    return c.isPunct() || c.isSymbol();
}

// Text of the reply, safe to put into rich text. Spaces and breaks survive through the
// pre-wrap span that wraps the whole run.
QString escaped(const QString &text)
{
    // Escaping comes first; the other way round, the angle brackets of the inserted break tags
    // would be escaped too.
    QString out = text.toHtmlEscaped();
    out.replace(u'\n', QStringLiteral("<br/>"));
    return out;
}

// One stretch of output. A null html marks a literal piece, whose text is escaped when the pieces
// are joined; html that is set is written as it stands. In a delimiter piece, count is the marks
// still unpaired and original the length in the source, which ruleOfThree needs after count has
// shrunk.
struct Piece
{
    QString text;          // literal text, not yet escaped; or the delimiter run
    QString html;          // already rendered (code spans, links)
    bool delimiter = false;
    QChar mark;
    int count = 0;
    int original = 0;
    bool canOpen = false;
    bool canClose = false;
    bool active = true;
    QString openTags;
    QString closeTags;
};

class InlineRenderer
{
public:
    InlineRenderer(const QString &source, bool insideLink) : s(source), m_insideLink(insideLink) {}

    QString run()
    {
        // Each branch has to move i forward. link() and autolink() do so only when they return
        // true; on false i is untouched and the bracket falls through to literal().
        while (i < s.size()) {
            const QChar c = s.at(i);
            if (c == u'\\')
                backslash();
            else if (c == u'`')
                codeSpan();
            else if (c == u'*' || c == u'_' || c == u'~')
                delimiterRun(c);
            else if (c == u'[' && !m_insideLink && link())
                continue;
            else if (c == u'<' && !m_insideLink && autolink())
                continue;
            else
                literal(QString(c)), ++i;
        }
        processEmphasis();
        QString out;
        for (const Piece &piece : m_pieces) {
            // Closing tags go before the leftover marks and opening tags after them, so a run that
            // ends one span and starts another nests properly and its spare marks stay outside
            // both.
            if (piece.delimiter)
                out += piece.closeTags + QString(piece.count, piece.mark) + piece.openTags;
            else
                out += piece.html.isNull() ? escaped(piece.text) : piece.html;
        }
        return out;
    }

private:
    void literal(const QString &text)
    {
        // Characters arrive one at a time and gather in one piece until a delimiter or rendered
        // piece cuts in.
        if (m_pieces.empty() || m_pieces.back().delimiter || !m_pieces.back().html.isNull())
            m_pieces.push_back(Piece{});
        m_pieces.back().text += text;
    }

    void rendered(const QString &html)
    {
        Piece piece;
        piece.html = html;
        m_pieces.push_back(piece);
    }

    void backslash()
    {
        // The escaped character goes straight to literal(), so an escaped asterisk never becomes a
        // delimiter piece.
        if (i + 1 < s.size() && isAsciiPunctuation(s.at(i + 1))) {
            literal(QString(s.at(i + 1)));
            i += 2;
        } else if (i + 1 < s.size() && s.at(i + 1) == u'\n') {
            literal(QStringLiteral("\n"));
            i += 2;
        } else {
            literal(QStringLiteral("\\"));
            ++i;
        }
    }

    qsizetype runLength(qsizetype at, QChar c) const
    {
        qsizetype end = at;
        while (end < s.size() && s.at(end) == c)
            ++end;
        return end - at;
    }

    // The end of the code span opened by `length` backticks at `at`, or -1.
    qsizetype codeSpanEnd(qsizetype at, qsizetype length) const
    {
        // Runs are compared whole: after two backticks, a single one inside is skipped as content,
        // and so is a run of three.
        for (qsizetype k = at + length; k < s.size();) {
            if (s.at(k) != u'`') {
                ++k;
                continue;
            }
            const qsizetype run = runLength(k, u'`');
            if (run == length)
                return k;
            k += run;
        }
        return -1;
    }

    void codeSpan()
    {
        const qsizetype length = runLength(i, u'`');
        const qsizetype close = codeSpanEnd(i, length);
        // With no closing run the whole opening run becomes text, so a shorter part of it is not
        // tried as an opener.
        if (close < 0) {
            literal(QString(length, u'`'));
            i += length;
            return;
        }
        QString code = s.mid(i + length, close - i - length);
        code.replace(u'\n', u' ');
        // One space is dropped from each side, which lets code begin or end with a backtick:
        // space, backtick, space gives just the backtick. Code made only of spaces keeps them.
        if (code.size() >= 2 && code.startsWith(u' ') && code.endsWith(u' ') && !code.trimmed().isEmpty())
            code = code.mid(1, code.size() - 2);
        rendered(QStringLiteral("<code>") + escaped(code) + QStringLiteral("</code>"));
        i = close + length;
    }

    void delimiterRun(QChar c)
    {
        const qsizetype length = runLength(i, c);
        // The start and end of the text count as spaces, so a run at the very start can open but
        // not close.
        const QChar before = i > 0 ? s.at(i - 1) : QChar(u' ');
        const QChar after = i + length < s.size() ? s.at(i + length) : QChar(u' ');
        // A run can open when text follows it directly and close when text comes directly before
        // it. Next to punctuation, the other side must be a space or punctuation as well.
        const bool left = !after.isSpace() && (!isPunctuation(after) || before.isSpace() || isPunctuation(before));
        const bool right = !before.isSpace() && (!isPunctuation(before) || after.isSpace() || isPunctuation(after));
        Piece piece;
        piece.delimiter = true;
        piece.mark = c;
        piece.count = piece.original = int(length);
        // Underscores inside a word do nothing: in snake_case the run is both left and right with
        // letters on both sides, so it can neither open nor close. Asterisks in the same place
        // could do both.
        if (c == u'_') {
            piece.canOpen = left && (!right || isPunctuation(before));
            piece.canClose = right && (!left || isPunctuation(after));
        } else if (c == u'~' && length > 2) {
            piece.canOpen = piece.canClose = false;
        } else {
            piece.canOpen = left;
            piece.canClose = right;
        }
        m_pieces.push_back(piece);
        i += length;
    }

    // The position of the "]" closing the "[" at `at`, or -1; code spans and escapes are skipped.
    qsizetype labelEnd(qsizetype at) const
    {
        // The scan starts on the opening bracket itself, which brings depth to 1, so inner pairs
        // as in [a [b] c] are passed over and the last bracket is returned.
        int depth = 0;
        for (qsizetype k = at; k < s.size(); ++k) {
            const QChar c = s.at(k);
            if (c == u'\\') {
                ++k;
            } else if (c == u'`') {
                const qsizetype length = runLength(k, u'`');
                const qsizetype close = codeSpanEnd(k, length);
                // Stops on the last backtick, as the loop's own step moves past it. An unclosed
                // run is skipped as ordinary text.
                k = close < 0 ? k + length - 1 : close + length - 1;
            } else if (c == u'[') {
                ++depth;
            } else if (c == u']' && --depth == 0) {
                return k;
            }
        }
        return -1;
    }

    // Reads "(destination "title")" at `at`; returns the position after ")" or -1.
    qsizetype destination(qsizetype at, QString &url) const
    {
        qsizetype k = at + 1;
        auto skipSpaces = [&] {
            while (k < s.size() && s.at(k).isSpace())
                ++k;
        };
        skipSpaces();
        if (k < s.size() && s.at(k) == u'<') {
            const qsizetype close = s.indexOf(u'>', k);
            // The angle form may hold spaces but no line break.
            if (close < 0 || s.mid(k, close - k).contains(u'\n'))
                return -1;
            url = s.mid(k + 1, close - k - 1);
            k = close + 1;
        } else {
            int parens = 0;
            const qsizetype begin = k;
            for (; k < s.size() && !s.at(k).isSpace(); ++k) {
                // Balanced parentheses belong to the address: in (a(b)c) the first closing one
                // brings parens from 1 back to 0, and the second finds 0 and ends it, leaving
                // a(b)c.
                if (s.at(k) == u'(')
                    ++parens;
                else if (s.at(k) == u')' && parens-- == 0)
                    break;
            }
            url = s.mid(begin, k - begin);
        }
        skipSpaces();
        // A title is only stepped over; its text is not kept. Nothing but spaces may stand between
        // it and the closing parenthesis.
        if (k < s.size() && (s.at(k) == u'"' || s.at(k) == u'\'' || s.at(k) == u'(')) {
            const QChar close = s.at(k) == u'(' ? QChar(u')') : s.at(k);
            const qsizetype end = s.indexOf(close, k + 1);
            if (end < 0)
                return -1;
            k = end + 1;
            skipSpaces();
        }
        return k < s.size() && s.at(k) == u')' ? k + 1 : -1;
    }

    bool link()
    {
        const qsizetype close = labelEnd(i);
        if (close < 0 || close + 1 >= s.size() || s.at(close + 1) != u'(')
            return false;
        QString url;
        const qsizetype end = destination(close + 1, url);
        if (end < 0)
            return false;
        // The label is rendered with links switched off, so a link cannot nest in another, while
        // emphasis and code in it still work.
        const QString label = InlineRenderer(s.mid(i + 1, close - i - 1), true).run();
        const QUrl target(url, QUrl::StrictMode);
        // The two-argument arg() fills both places in one go, so a %1 or %2 inside the address or
        // label is not taken for a placeholder.
        if (isOpenableLink(target))
            rendered(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), label));
        else
            rendered(label);
        i = end;
        return true;
    }

    bool autolink()
    {
        const qsizetype close = s.indexOf(u'>', i);
        if (close < 0)
            return false;
        const QString url = s.mid(i + 1, close - i - 1);
        for (QChar c : url)
            if (c.isSpace() || c == u'<')
                return false;
        const QUrl target(url, QUrl::StrictMode);
        // This also turns away HTML tags: <b> has no scheme, so its bracket ends up as escaped
        // text.
        if (!isOpenableLink(target))
            return false;
        // A mail link shows only the address, without its scheme, while href keeps the full text.
        const QString shown = target.scheme() == u"mailto" ? target.path() : url;
        rendered(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), escaped(shown)));
        i = close + 1;
        return true;
    }

    // Keeps runs of unlike length from pairing when either could both open and close. In
    // *foo**bar* the middle run can do both and 1 + 2 is divisible by 3, so it pairs with neither
    // end; the outer single marks pair and the middle stays as text.
    bool ruleOfThree(const Piece &opener, const Piece &closer) const
    {
        if (!opener.canClose && !closer.canOpen)
            return true;
        return (opener.original + closer.original) % 3 != 0 || (opener.original % 3 == 0 && closer.original % 3 == 0);
    }

    void processEmphasis()
    {
        for (size_t c = 0; c < m_pieces.size(); ++c) {
            // A closer is tried again while it has marks left, so *** can close a bold and then an
            // italic span. Each pairing lowers count, which ends the loop.
            while (m_pieces[c].delimiter && m_pieces[c].active && m_pieces[c].canClose && m_pieces[c].count > 0) {
                Piece &closer = m_pieces[c];
                qsizetype found = -1;
                // Searching backwards finds the nearest opener, so inner spans are paired before
                // outer ones.
                for (qsizetype k = qsizetype(c) - 1; k >= 0; --k) {
                    const Piece &opener = m_pieces[size_t(k)];
                    if (!opener.delimiter || !opener.active || !opener.canOpen || opener.count == 0
                        || opener.mark != closer.mark)
                        continue;
                    const bool fits = closer.mark == u'~' ? opener.count == closer.count : ruleOfThree(opener, closer);
                    if (fits) {
                        found = k;
                        break;
                    }
                }
                // An unmatched run keeps its marks and may still serve as the opener of a later
                // one.
                if (found < 0)
                    break;
                Piece &opener = m_pieces[size_t(found)];
                // Strikethrough uses up both runs whole, as their counts are equal here; emphasis
                // takes two marks from each side if both have them, otherwise one.
                const int used = closer.mark == u'~' ? closer.count : (opener.count >= 2 && closer.count >= 2 ? 2 : 1);
                const QString tag = closer.mark == u'~' ? QStringLiteral("s") : used == 2 ? QStringLiteral("b") : QStringLiteral("i");
                // Later pairs lie outside earlier ones, so opening tags are put in front and
                // closing tags at the end: ***a*** gives <i><b>a</b></i>.
                opener.openTags = u'<' + tag + u'>' + opener.openTags;
                closer.closeTags += QStringLiteral("</") + tag + u'>';
                opener.count -= used;
                closer.count -= used;
                // Runs inside the new span are retired; pairing one with a run beyond the closer
                // would make tags cross.
                for (size_t k = size_t(found) + 1; k < c; ++k)
                    m_pieces[k].active = false;
            }
        }
    }

    // Only a reference, so the source string has to outlive the renderer; the temporary label in
    // link() lasts until its run() returns.
    const QString &s;
    bool m_insideLink;
    qsizetype i = 0;
    std::vector<Piece> m_pieces;
};

} // namespace

QString inlineText(const QString &markdown)
{
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + InlineRenderer(markdown, false).run()
           + QStringLiteral("</span>");
}

bool isOpenableLink(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mail link has no host, so its path is what must not be empty.
    if (scheme == u"mailto")
        return !url.path().isEmpty();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

} // namespace Velmora::Views
