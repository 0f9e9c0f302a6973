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
    // Where a table column's cells sit, from its separator cell: ":--" or "---" leading, "--:"
    // trailing, ":-:" centred.
    enum class Alignment { leading, center, trailing };

    Kind kind = Kind::paragraph;
    int level = 0;                   // heading: 1 to 4
    QString text;                    // heading, paragraph, quote, code
    QStringList items;               // list
    bool ordered = false;            // list
    qint64 start = 1;                // list: the number of the first item
    std::optional<QString> language; // code
    QStringList headers;             // table
    QList<QStringList> rows;         // table: cells as written, rows may be short or long
    QList<Alignment> alignments;     // table: per column as marked; empty when none is marked

    bool operator==(const MarkdownBlock &) const = default;

    // The hash over kind and payload; equal blocks share it.
    size_t identity() const;

    static MarkdownBlock heading(int level, const QString &text);
    static MarkdownBlock paragraph(const QString &text);
    static MarkdownBlock list(const QStringList &items, bool ordered, qint64 start);
    static MarkdownBlock quote(const QString &text);
    static MarkdownBlock code(const QString &text, std::optional<QString> language);
    static MarkdownBlock table(const QStringList &headers, const QList<QStringList> &rows,
                               const QList<Alignment> &alignments = {});
    // Column `column`'s alignment (leading past the marked ones).
    Alignment alignment(qsizetype column) const;
    static MarkdownBlock rule();

    // The reply's blocks in reading order; one forward pass, never fails.
    static QList<MarkdownBlock> parse(const QString &markdown);
};

size_t qHash(const MarkdownBlock &block, size_t seed = 0);

// The blocks of a text that grows at its end, as a streamed reply does. A longer text is read
// again only from its last blank line outside code on: the blocks before that line are settled,
// since nothing after a blank line changes them. Any other text is read whole.
class MarkdownStream
{
public:
    const QList<MarkdownBlock> &blocks(const QString &markdown);
    // Takes over blocks read elsewhere (the shared cache) for this text; the next longer text is
    // then read whole once.
    void restart(const QString &markdown, const QList<MarkdownBlock> &blocks);

    const QString &text() const { return m_text; }
    // How many leading blocks the last blocks() call left exactly as they were.
    qsizetype unchangedBlocks() const { return m_unchanged; }

private:
    QString m_text;
    QList<MarkdownBlock> m_blocks;
    qsizetype m_settledBlocks = 0;
    qsizetype m_settledLength = 0;
    qsizetype m_unchanged = 0;
};

} // namespace Velmora::Views
