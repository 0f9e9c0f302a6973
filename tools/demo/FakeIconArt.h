#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace Velmora::Demo::FakeIconArt {

// A square app icon of `size` pixels as PNG: a two-colour gradient with a
// simple shape, both chosen from the id, so every app looks different.
QByteArray iconPng(qint64 trackId, int size);
// A phone-shaped screenshot placeholder in the app's colours, as PNG.
QByteArray screenshotPng(qint64 trackId, int index);

} // namespace Velmora::Demo::FakeIconArt
