#pragma once

#include <QBoxLayout>
#include <QMargins>
#include <QWidget>

namespace Velmora::Views {

// A horizontal or vertical stack on `owner` with the given spacing and padding.
inline QHBoxLayout *hstack(QWidget *owner, int spacing, QMargins padding = {})
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(padding);
    layout->setSpacing(spacing);
    return layout;
}

inline QVBoxLayout *vstack(QWidget *owner, int spacing, QMargins padding = {})
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(padding);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace Velmora::Views
