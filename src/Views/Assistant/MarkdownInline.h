#pragma once

#include <QString>
#include <QUrl>

namespace Velmora::Views {

// Renders the inline marks of one block's text (strong, emphasis, code, strikethrough, links)
// as Qt rich text. Replies are outside input: every character of the text is escaped, so no
// HTML, image or local file can load; only http, https and mailto links become links, others
// show their label as plain text. Line breaks and runs of spaces are kept.
QString inlineText(const QString &markdown);

// Whether a link from a reply may be opened: http and https with a host, or mailto.
bool isOpenableLink(const QUrl &url);

} // namespace Velmora::Views
