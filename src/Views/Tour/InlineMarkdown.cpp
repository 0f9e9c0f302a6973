/*
 * Turns inline emphasis into HTML in one left-to-right scan: at an asterisk it looks ahead for the
 * closing mark and jumps past the tagged run, or else emits one escaped character and moves on.
 */
#include "Views/Tour/InlineMarkdown.h"

namespace Velmora::Views {
namespace {

// The run between an opening mark at `from` and its closing mark, or -1 when it never closes or
// holds nothing.
qsizetype closing(const QString &text, qsizetype from, const QString &mark)
{
    const qsizetype end = text.indexOf(mark, from + mark.size());
    return end > from + mark.size() ? end : -1;
}

} // namespace

QString inlineMarkdownToHtml(const QString &markdown)
{
    const QString bold = QStringLiteral("**");
    const QString italic = QStringLiteral("*");
    QString html;
    qsizetype i = 0;
    while (i < markdown.size()) {
        if (markdown.mid(i, 2) == bold) {
            // The inside of a bold run goes through the converter again, so italics can nest in
            // it; italic text is only escaped.
            if (const qsizetype end = closing(markdown, i, bold); end > 0) {
                html += QStringLiteral("<b>") + inlineMarkdownToHtml(markdown.mid(i + 2, end - i - 2))
                        + QStringLiteral("</b>");
                i = end + 2;
                continue;
            }
        } else if (markdown.at(i) == QLatin1Char('*')) {
            if (const qsizetype end = closing(markdown, i, italic); end > 0) {
                html += QStringLiteral("<i>") + markdown.mid(i + 1, end - i - 1).toHtmlEscaped() + QStringLiteral("</i>");
                i = end + 1;
                continue;
            }
        }
        // An unclosed double mark gives up one asterisk here, so the second can still open
        // italics: "**a*" shows an asterisk, then an italic a.
        html += QString(markdown.at(i)).toHtmlEscaped();
        ++i;
    }
    return html;
}

} // namespace Velmora::Views
