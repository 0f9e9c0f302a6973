#pragma once

#include "FakeAppStoreRoutes.h"

#include <QHash>
#include <QObject>
#include <QUrl>

#include <memory>

class QTcpServer;
class QTcpSocket;

namespace Velmora::Demo {

// The invented App Store over HTTP/1.1 on 127.0.0.1 only. Keeps connections
// alive between requests, as the application's HTTP client expects; runs on
// the caller's event loop.
class FakeAppStoreServer final : public QObject
{
    Q_OBJECT
public:
    explicit FakeAppStoreServer(QObject *parent = nullptr);
    ~FakeAppStoreServer() override;

    struct Options {
        quint16 port = 0; // 0: any free port
        bool movingRanks = false; // see FakeAppStoreRoutes
    };

    // False (with the reason in `error`) when the port cannot be had.
    bool listen(const Options &options, QString *error = nullptr);
    quint16 port() const;
    // "http://127.0.0.1:<port>".
    QUrl baseUrl() const;
    // Set by listen(); null before.
    FakeAppStoreRoutes *routes() const { return m_routes.get(); }

signals:
    // After each answer: "GET /search?term=… 200".
    void answered(const QString &line);

private:
    void accept();
    void readFrom(QTcpSocket *socket);

    QTcpServer *m_server;
    std::unique_ptr<FakeAppStoreRoutes> m_routes;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

} // namespace Velmora::Demo
