/*
 * Checks how inline Markdown becomes rich text. The first test compares the HTML string for each
 * input, the second loads such HTML into a QTextDocument to see what a Qt view makes of it, and
 * the third asks the link filter directly which addresses may open.
 */
#include "Views/Assistant/MarkdownInline.h"

#include <QTextDocument>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace Velmora::Views;

namespace {

// HTML collapses runs of spaces, so the output is wrapped in a pre-wrap span that keeps them.
const QString wrapStart = QStringLiteral("<span style=\"white-space:pre-wrap\">");

// Checks the wrapper once for each case and strips it, so the table lists only the inner HTML. The
// 7 is the length of the closing span tag.
QString inner(const QString &markdown)
{
    QString html = inlineText(markdown);
    EXPECT_TRUE(html.startsWith(wrapStart));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</span>")));
    return html.mid(wrapStart.size(), html.size() - wrapStart.size() - 7);
}

} // namespace

TEST(MarkdownInlineTest, RendersMarksEscapesAndLinksAsRichText)
{
    // Raw HTML is escaped and shows as text. A link with a refused target keeps only its label, so
    // "[run](javascript:alert(1))" gives "run", while a refused address in angle brackets stays as
    // escaped text. Stars work inside a word but underscores do not: "2*3*4" has an italic 3 and
    // snake_case_name is unchanged. In "*a **b*" the last star pairs with the nearest one before
    // it, which leaves the first two as text.
    const struct
    {
        const char *input;
        const char *html;
    } cases[] = {
        {"plain", "plain"},
        {"**bold** and *it* and _it_", "<b>bold</b> and <i>it</i> and <i>it</i>"},
        {"__strong__", "<b>strong</b>"},
        {"***both***", "<i><b>both</b></i>"},
        {"**a *b* c**", "<b>a <i>b</i> c</b>"},
        {"*a **b** c*", "<i>a <b>b</b> c</i>"},
        {"~~gone~~ ~x~", "<s>gone</s> <s>x</s>"},
        {"~~~three~~~", "~~~three~~~"},
        {"**unclosed", "**unclosed"},
        {"*a **b*", "*a *<i>b</i>"},
        {"a * b *", "a * b *"},
        {"snake_case_name", "snake_case_name"},
        {"2*3*4", "2<i>3</i>4"},
        {"`code **not bold**`", "<code>code **not bold**</code>"},
        {"`` a ` b ``", "<code>a ` b</code>"},
        {"`unclosed", "`unclosed"},
        {"\\*not em\\* \\\\ \\a", "*not em* \\ \\a"},
        {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
        {"<b>raw</b> & more", "&lt;b&gt;raw&lt;/b&gt; &amp; more"},
        {"`<script>`", "<code>&lt;script&gt;</code>"},
        {"[site](https://example.com/a?b=1&c=2)", "<a href=\"https://example.com/a?b=1&amp;c=2\">site</a>"},
        {"[**bold** site](http://example.com \"title\")", "<a href=\"http://example.com\"><b>bold</b> site</a>"},
        {"[mail](mailto:me@example.com)", "<a href=\"mailto:me@example.com\">mail</a>"},
        {"[run](javascript:alert(1))", "run"},
        {"[file](file:///etc/passwd)", "file"},
        {"[rel](/local/path)", "rel"},
        {"[q](https://x.com/\"onmouseover=\"a)", "q"},
        {"<https://example.com>", "<a href=\"https://example.com\">https://example.com</a>"},
        {"<javascript:alert(1)>", "&lt;javascript:alert(1)&gt;"},
        {"[no link] (x)", "[no link] (x)"},
        {"![image](https://example.com/i.png)", "!<a href=\"https://example.com/i.png\">image</a>"},
        {"line one\nline two", "line one<br/>line two"},
        {"a   b", "a   b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(inner(QString::fromUtf8(c.input)), QString::fromUtf8(c.html)) << c.input;
}

TEST(MarkdownInlineTest, ARichTextViewKeepsSpacesAndBreaksAndLoadsNoImage)
{
    QTextDocument document;
    document.setHtml(inlineText("a   b\n<img src=\"file:///x.png\"> **c**"));
    EXPECT_EQ(document.toPlainText(), QString("a   b\n<img src=\"file:///x.png\"> c"));
    // A QTextDocument holds an image as a fragment with an image format, so walking the fragments
    // of each block would find one even if the plain text looked right.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            EXPECT_FALSE(it.fragment().charFormat().isImageFormat());
}

TEST(MarkdownInlineTest, OnlyWebAndMailLinksMayOpen)
{
    EXPECT_TRUE(isOpenableLink(QUrl("https://example.com")));
    // QUrl lower-cases the scheme when it parses, so capitals make no difference.
    EXPECT_TRUE(isOpenableLink(QUrl("HTTP://example.com/x")));
    EXPECT_TRUE(isOpenableLink(QUrl("mailto:a@b.c")));
    EXPECT_FALSE(isOpenableLink(QUrl("javascript:alert(1)")));
    EXPECT_FALSE(isOpenableLink(QUrl("file:///etc/passwd")));
    // The scheme is allowed, but there is no host to go to. A mail address has no host part either
    // and is still accepted.
    EXPECT_FALSE(isOpenableLink(QUrl("https:nohost")));
    EXPECT_FALSE(isOpenableLink(QUrl("velmora://x")));
    EXPECT_FALSE(isOpenableLink(QUrl()));
}
