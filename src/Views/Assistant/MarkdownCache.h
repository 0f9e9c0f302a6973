#pragma once

#include "Views/Assistant/MarkdownBlock.h"

#include <QHash>
#include <QList>
#include <QString>

namespace Velmora::Views {

// The blocks of recently drawn replies, so a text drawn again is not parsed again.
// Main thread only. Eviction is first in, first out: a hit does not refresh a text.
class MarkdownCache final
{
public:
    static constexpr qsizetype capacity = 120;

    static MarkdownCache &shared();

    QList<MarkdownBlock> blocks(const QString &markdown);

    bool contains(const QString &markdown) const { return m_store.contains(markdown); }
    qsizetype size() const { return m_order.size(); }

private:
    QHash<QString, QList<MarkdownBlock>> m_store;
    QList<QString> m_order; // oldest first
};

} // namespace Velmora::Views
