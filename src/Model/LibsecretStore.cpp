/*
 * Looks up, stores and clears text secrets in the desktop keyring through libsecret's blocking
 * calls. Each operation first checks that a session bus is configured, then passes service and
 * account as UTF-8 attributes under one shared schema. Values and errors received from libsecret
 * belong to this code and are released on each path; only write() passes an error's text on to its
 * caller.
 */
#include "Model/LibsecretStore.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

// GLib headers use "signals" as a field name, which Qt defines as a keyword.
#undef signals
#include <libsecret/secret.h>

namespace Velmora::Model {

namespace {

const SecretSchema *schema()
{
    // The null name ends the attribute list. With SECRET_SCHEMA_NONE the schema's name takes part
    // in matching too, so changing it would leave items stored earlier unfound.
    static const SecretSchema velmoraSchema = {
        "org.velmora.Secret",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &velmoraSchema;
}

// Without an address GLib would try to autolaunch a bus (dbus-launch), which can hang or spawn daemons
// in a headless session; only the explicit address or the runtime directory's socket are used.
bool sessionBusConfigured()
{
    // A set address is enough here; nothing is contacted, so the keyring call itself can still
    // fail.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtimeDir.isEmpty() && QFileInfo::exists(QDir(runtimeDir).filePath(QStringLiteral("bus")));
}

QString describe(const GError *error)
{
    return QStringLiteral("status %1: %2").arg(error->code).arg(QString::fromUtf8(error->message));
}

const QString noBusMessage = QStringLiteral("status -1: no D-Bus session bus to reach the Secret Service");

} // namespace

std::optional<QString> LibsecretStore::read(const QString &service, const QString &account)
{
    if (!sessionBusConfigured())
        return std::nullopt;
    // The byte arrays are named so that the pointers taken from them stay valid throughout the
    // call below.
    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    GError *error = nullptr;
    SecretValue *value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "service", serviceUtf8.constData(),
                                                            "account", accountUtf8.constData(), nullptr);
    if (error) {
        g_error_free(error);
        if (value)
            secret_value_unref(value);
        return std::nullopt;
    }
    // No error and no value means that there is no such item; the caller gets the same answer as
    // for a failed look-up.
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    // The bytes belong to `value`, so they are decoded into a text of their own before it is
    // released.
    std::optional<QString> text = decodeSecret(QByteArrayView(bytes, qsizetype(length)));
    secret_value_unref(value);
    return text;
}

std::optional<QString> LibsecretStore::decodeSecret(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call: the bytes 61 C3 give none, not "a".
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // The decoding runs when its result is converted to a QString, so the error can only be asked
    // for afterwards.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool LibsecretStore::write(const QString &service, const QString &account, const QString &text, QString *error)
{
    if (!sessionBusConfigured()) {
        if (error)
            *error = noBusMessage;
        return false;
    }
    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    const QByteArray label = QStringLiteral("Velmora: %1").arg(account).toUtf8();
    QByteArray secret = text.toUtf8();
    SecretValue *value = secret_value_new(secret.constData(), secret.size(), "text/plain");
    // secret_value_new has made its own copy, so this buffer can be wiped before the call that may
    // block.
    secret.fill('\0');
    GError *gerror = nullptr;
    const gboolean stored = secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value,
                                                              nullptr, &gerror, "service", serviceUtf8.constData(),
                                                              "account", accountUtf8.constData(), nullptr);
    secret_value_unref(value);
    if (stored && !gerror)
        return true;
    // The keyring can decline without setting an error, so that case gets a message of its own.
    // The description must be taken before the error is freed.
    if (error)
        *error = gerror ? describe(gerror) : QStringLiteral("status -1: the Secret Service refused the item");
    if (gerror)
        g_error_free(gerror);
    return false;
}

void LibsecretStore::remove(const QString &service, const QString &account)
{
    if (!sessionBusConfigured())
        return;
    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    GError *error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "service", serviceUtf8.constData(), "account",
                               accountUtf8.constData(), nullptr);
    // A missing item is no error, and nothing else can be done about a failing keyring here.
    if (error)
        g_error_free(error);
}

} // namespace Velmora::Model
