#pragma once

#include "FakeAppStoreCatalog.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace Velmora::Demo {

// One answer of the demo server.
struct FakeAppStoreReply {
    int status = 200;
    QByteArray contentType;
    QByteArray body;

    bool operator==(const FakeAppStoreReply &) const = default;
};

// Turns a request path into the invented store's answer, in the shapes the
// App Store services use: search and lookup JSON, autocomplete property lists,
// review and chart feeds, product pages, and the icons and screenshots the
// records point at (under `ownBase`, the server's own address).
class FakeAppStoreRoutes final
{
public:
    // With `movingRanks`, each new search of a term is a new round of the
    // catalog, so repeated measurements show the demo app moving.
    explicit FakeAppStoreRoutes(QUrl ownBase, bool movingRanks = false);

    FakeAppStoreReply answer(const QByteArray &method, const QString &pathAndQuery);

    const FakeAppStoreCatalog &catalog() const { return m_catalog; }

private:
    FakeAppStoreReply search(const QUrlQuery &query);
    FakeAppStoreReply lookup(const QUrlQuery &query) const;
    FakeAppStoreReply hints(const QUrlQuery &query) const;
    FakeAppStoreReply reviews(const QStringList &segments) const;
    FakeAppStoreReply chart(const QStringList &segments) const;
    FakeAppStoreReply productPage(qint64 trackId) const;
    FakeAppStoreReply art(const QStringList &segments) const;
    QJsonObject record(const FakeApp &app) const;
    QString link(const QString &path) const;

    QUrl m_ownBase;
    bool m_movingRanks = false;
    FakeAppStoreCatalog m_catalog;
    QHash<QString, int> m_searchRounds; // by entity and lower-cased term
};

} // namespace Velmora::Demo
