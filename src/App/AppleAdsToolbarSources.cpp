/*
 * Folds three signals of the connection store into the toolbar's single changed signal, and builds
 * the status from the store on every request, so nothing is cached here.
 */
#include "App/AppleAdsToolbarSources.h"

#include "SearchAds/ASAStore.h"

namespace Velmora::App {

// The store is kept by reference and must outlive this object.
AppleAdsToolbarSources::AppleAdsToolbarSources(SearchAds::ASAStore &asa, QObject *parent)
    : Views::ToolbarSources(parent), m_asa(asa)
{
    // The braced list needs one pointer type, so the signals must share a signature.
    for (auto signal : {&SearchAds::ASAStore::enabledChanged, &SearchAds::ASAStore::stateChanged,
                        &SearchAds::ASAStore::credentialsChanged})
        connect(&m_asa, signal, this, &Views::ToolbarSources::changed);
}

AppleAdsToolbarSources::~AppleAdsToolbarSources() = default;

Views::AppleAdsStatus AppleAdsToolbarSources::appleAdsStatus() const
{
    using Kind = SearchAds::ASAStore::ConnectionState::Kind;
    // Stays in force for a kind outside the cases below.
    Views::AppleAdsConnection connection = Views::AppleAdsConnection::disconnected;
    switch (m_asa.state().kind) {
    case Kind::failed:
        connection = Views::AppleAdsConnection::failed;
        break;
    case Kind::disconnected:
        connection = Views::AppleAdsConnection::disconnected;
        break;
    case Kind::connecting:
        connection = Views::AppleAdsConnection::connecting;
        break;
    case Kind::connected:
        connection = Views::AppleAdsConnection::connected;
        break;
    }
    return {m_asa.enabled(), connection, m_asa.credentials().isComplete()};
}

} // namespace Velmora::App
