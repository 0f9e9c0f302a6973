#pragma once

#include "Views/Assistant/MarkdownBlock.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace Velmora::Views {

// A reply drawn as a column of blocks. A new text changes only the blocks that changed, in place
// where it can, so a streamed piece leaves earlier blocks (and any selection in them) as they are
// and lays out again only the block being written.
class MarkdownView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MarkdownView)

public:
    MarkdownView(const QColor &textColour, const QFont &font, QWidget *parent = nullptr);

    void setMarkdown(const QString &markdown);
    QString markdown() const { return m_markdown; }

    const QList<MarkdownBlock> &blocks() const { return m_blocks; }
    QWidget *blockView(qsizetype at) const { return m_views.value(at); }
    // How many block views were made in all (a streamed reply makes one per block).
    int builtViewCount() const { return m_built; }

private:
    QColor m_textColour;
    QFont m_font;
    QString m_markdown;
    QVBoxLayout *m_layout;
    QList<MarkdownBlock> m_blocks;
    // While the text only grows, its blocks are read from its last settled block on.
    MarkdownStream m_stream;
    QList<QWidget *> m_views;
    int m_built = 0;
};

} // namespace Velmora::Views
