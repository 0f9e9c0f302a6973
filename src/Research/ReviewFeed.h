#pragma once

#include "Research/ReviewMining.h"

#include "Model/AppStoreApp.h"
#include "Support/FetchContext.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace Velmora::Services {
class AppStoreClient;
}

namespace Velmora::Research {

// The app's first review page and, when that holds any review, its second, mined for its reviews a
// day and its requests and complaints (named after the app); none without a review. Throws
// iTunesError when a page could not be read (a failed read is no evidence of an app without
// reviews), CancelledError when cancelled.
QCoro::Task<std::optional<MinedReviews>> readRecentReviews(Services::AppStoreClient &client, Model::AppStoreApp app,
                                                           QString countryCode, Support::FetchContext context);

// The same where a page that could not be read counts as no review. Never throws but CancelledError.
QCoro::Task<std::optional<MinedReviews>> mineRecentReviews(Services::AppStoreClient &client, Model::AppStoreApp app,
                                                           QString countryCode, Support::FetchContext context);

} // namespace Velmora::Research
