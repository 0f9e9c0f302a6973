#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::Views {

// One block of an assistant reply. Inline marks stay in the texts; the view renders them.
struct MarkdownBlock
{
    enum class Kind { heading, paragraph, list, quote, code, table, rule };

    Kind kind = Kind::paragraph;
    int level = 0;                   // heading: 1 to 4
    QString text;                    // heading, paragraph, quote, code
    QStringList items;               // list
    bool ordered = false;            // list
    qint64 start = 1;                // list: the number of the first item
    std::optional<QString> language; // code
    QStringList headers;             // table
    QList<QStringList> rows;         // table: cells as written, rows may be short or long

    bool operator==(const MarkdownBlock &) const = default;

    // The hash over kind and payload; equal blocks share it.
    size_t identity() const;

    static MarkdownBlock heading(int level, const QString &text);
    static MarkdownBlock paragraph(const QString &text);
    static MarkdownBlock list(const QStringList &items, bool ordered, qint64 start);
    static MarkdownBlock quote(const QString &text);
    static MarkdownBlock code(const QString &text, std::optional<QString> language);
    static MarkdownBlock table(const QStringList &headers, const QList<QStringList> &rows);
    static MarkdownBlock rule();

    // The reply's blocks in reading order; one forward pass, never fails.
    static QList<MarkdownBlock> parse(const QString &markdown);
};

size_t qHash(const MarkdownBlock &block, size_t seed = 0);

} // namespace Velmora::Views
