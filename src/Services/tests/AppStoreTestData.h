#pragma once

#include <QByteArray>
#include <QFile>
#include <QLatin1String>
#include <QString>

#include <gtest/gtest.h>

namespace Velmora::Services::Testing {

// The bytes of a recorded App Store reply in this folder's data directory.
inline QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(VELMORA_TEST_DATA_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name;
    return file.readAll();
}

} // namespace Velmora::Services::Testing
