/*
 * Cuts the member values of a JSON object out of its text byte by byte, so that their exact
 * spelling survives. `members` drives a `Scanner` whose one cursor moves forward through key,
 * colon, value and comma; Qt decodes the keys, while the values are copied as they stand. The
 * scanner finds boundaries and does not validate, so the text has to be valid JSON beforehand.
 */
#include "MCP/MCPJsonRaw.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace Velmora::MCP::MCPJsonRaw {

namespace {

// Keeps a reference to the text, so the byte array must outlive the scanner.
class Scanner
{
public:
    explicit Scanner(const QByteArray &text) : m_text(text) {}

    void skipSpace()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }
    bool take(char c)
    {
        skipSpace();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    // The raw text of the value that starts here.
    QByteArray value()
    {
        skipSpace();
        const qsizetype start = m_at;
        int depth = 0;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == '"') {
                skipString();
                // At depth 0 the string is the whole value; deeper down it is a key or element,
                // skipped so that brackets and commas inside it are not counted.
                if (depth == 0)
                    break;
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                // This closer belongs to the enclosing object and stays unread: in {"id":10} the
                // value is 10 and the cursor rests on the brace.
                if (depth == 0)
                    break;
                if (--depth == 0) {
                    ++m_at;
                    break;
                }
            } else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
                break;
            }
            ++m_at;
        }
        return m_text.mid(start, m_at - start);
    }

private:
    void skipString()
    {
        ++m_at; // opening quote
        // A backslash takes the next character with it, so an escaped quote does not end the
        // string.
        while (m_at < m_text.size() && m_text[m_at] != '"')
            m_at += m_text[m_at] == '\\' ? 2 : 1;
        ++m_at; // closing quote
    }

    const QByteArray &m_text;
    qsizetype m_at = 0;
};

} // namespace

QHash<QString, QByteArray> members(const QByteArray &object)
{
    QHash<QString, QByteArray> found;
    Scanner scanner(object);
    if (!scanner.take('{') || scanner.take('}'))
        return found;
    do {
        const QByteArray key = scanner.value();
        if (!scanner.take(':'))
            return found;
        const QByteArray value = scanner.value();
        // The key still has its quotes and escapes. Wrapping it in an array gives Qt a whole
        // document to decode. If a key occurs twice, the later value replaces the earlier one.
        const QJsonArray decoded = QJsonDocument::fromJson("[" + key + "]").array();
        found.insert(decoded.at(0).toString(), value);
    } while (scanner.take(','));
    return found;
}

bool isIntegerText(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!(c >= '0' && c <= '9') && !(i == 0 && c == '-'))
            return false;
    }
    // A minus sign passes the loop in first place, so one without digits has to be refused here:
    // -5 is accepted, while "-", 10.0 and 1e3 are not.
    return text != "-";
}

} // namespace Velmora::MCP::MCPJsonRaw
