/*
 * Turns the fuzzer's raw bytes into the shapes the targets take, and holds the one application
 * object and fake server they share for the whole process. Start-up calls startQt and then
 * pointServicesAtServer, which creates the server by asking for its address. After that a target
 * can route a reply on server(), whole or split by cutAnywhere.
 */
#include "FuzzSupport.h"

#include <QCoreApplication>

#include <random>

namespace Velmora::Fuzz {

void startQt(int *argc, char ***argv)
{
    // Kept until the process ends: destroying it after Qt's own globals are gone crashes at exit.
    static QCoreApplication *application = nullptr;
    if (!application) {
        qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
        application = new QCoreApplication(*argc, *argv);
        QCoreApplication::setOrganizationName(QStringLiteral("VelmoraFuzz"));
        QCoreApplication::setApplicationName(QStringLiteral("VelmoraFuzz"));
    }
}

QByteArray bytes(const uint8_t *data, size_t size)
{
    // The array borrows the fuzzer's memory, so it must not be kept after the target returns.
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
}

QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

std::optional<Choice> choose(const uint8_t *data, size_t size, int choices)
{
    if (size == 0)
        return std::nullopt;
    // With 5 choices a first byte of 13 gives index 3. A one-byte input gives an empty rest;
    // choices must be above 0.
    return Choice{data[0] % choices, QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1))};
}

Support::FakeHttpServer &server()
{
    static Support::FakeHttpServer instance;
    return instance;
}

void pointServicesAtServer()
{
    const QByteArray base = server().baseUrl().toString().toUtf8();
    for (const char *name : {"VELMORA_ANTHROPIC_URL", "VELMORA_OPENAI_URL", "VELMORA_APPLE_ADS_URL",
                             "VELMORA_APPLE_ADS_AUTH_URL"})
        qputenv(name, base);
}

QList<Support::FakeReply::Part> cutAnywhere(const QByteArray &body, quint32 seed)
{
    QList<Support::FakeReply::Part> parts;
    // The lowest bit is forced on, so seeds 2 and 3 cut alike.
    std::minstd_rand random(seed | 1);
    qsizetype at = 0;
    while (at < body.size()) {
        // Lengths run from 1 to 64, so the loop always advances; mid() shortens the last chunk.
        const qsizetype length = 1 + qsizetype(random() % 64);
        parts.append({body.mid(at, length), std::chrono::milliseconds(0)});
        at += length;
    }
    if (parts.isEmpty())
        parts.append({QByteArray(), std::chrono::milliseconds(0)});
    return parts;
}

} // namespace Velmora::Fuzz
