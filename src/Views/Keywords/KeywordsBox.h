#pragma once

#include "Model/Keyword.h"

#include <QList>
#include <QPointer>
#include <QUuid>

namespace Velmora::Views {

// Keywords handed to a sheet. Every request makes a new box with a new id, so asking again with
// the same keywords presents the sheet anew.
struct KeywordsBox
{
    QUuid id = QUuid::createUuid();
    QList<QPointer<Model::Keyword>> keywords;

    static KeywordsBox of(const QList<Model::Keyword *> &keywords);
    // The keywords still alive, in the order handed over.
    QList<Model::Keyword *> liveKeywords() const;
    bool operator==(const KeywordsBox &) const = default;
};

} // namespace Velmora::Views
