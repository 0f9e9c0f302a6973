#pragma once

#include "Views/Kit/MonetizationFigures.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace Velmora::Model {
class Keyword;
}

namespace Velmora::Views {

// The market estimates the keyword rows read: the figures of a term's ranking apps in a storefront
// and whether they are being worked out. Until the market analysis is wired in, this base holds
// no figures, so the money cells show their "no estimate" state and no load starts.
class KeywordMarketSource : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeywordMarketSource)

public:
    explicit KeywordMarketSource(QObject *parent = nullptr) : QObject(parent) {}
    ~KeywordMarketSource() override = default;

    // The stored estimate of the term in the storefront, or none.
    virtual std::optional<MonetizationFigures> figures(const QString &term, const QString &countryCode) const;
    virtual bool isLoading(const QString &term, const QString &countryCode) const;
    // Starts the load of the term's estimate unless one runs for the same key; the result arrives
    // through figuresChanged.
    virtual void load(const QString &term, const QString &countryCode);
    // How many of the keywords have an estimate load running.
    int loadsInFlight(const QList<Model::Keyword *> &keywords) const;

signals:
    // The estimate or the loading state of the key changed.
    void figuresChanged(const QString &term, const QString &countryCode);
};

} // namespace Velmora::Views
