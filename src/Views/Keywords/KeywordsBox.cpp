/*
 * Holds keywords through QPointers, so a box can outlive the keywords put into it, and hands back
 * only those that still exist and do not report themselves deleted.
 */
#include "Views/Keywords/KeywordsBox.h"

#include "Model/Keyword.h"

namespace Velmora::Views {

KeywordsBox KeywordsBox::of(const QList<Model::Keyword *> &keywords)
{
    KeywordsBox box;
    for (Model::Keyword *keyword : keywords)
        box.keywords.append(keyword);
    return box;
}

QList<Model::Keyword *> KeywordsBox::liveKeywords() const
{
    QList<Model::Keyword *> result;
    for (const QPointer<Model::Keyword> &keyword : keywords) {
        if (keyword && !keyword->isDeleted())
            result.append(keyword.data());
    }
    return result;
}

} // namespace Velmora::Views
