// The assistant's replies: the block reader and the inline renderer over any text a provider
// streams, including each shorter prefix as the reply grows.
#include "Views/Assistant/MarkdownBlock.h"
#include "Views/Assistant/MarkdownInline.h"

#include "FuzzSupport.h"

#include <QUrl>

using namespace Velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    for (const QString &reply : {text.left(text.size() / 2), text}) {
        for (const Views::MarkdownBlock &block : Views::MarkdownBlock::parse(reply))
            block.identity();
        Views::inlineText(reply);
    }
    Views::isOpenableLink(QUrl(text));
    return 0;
}
