/*
 * Sorts the exception of a failed measurement into a small set of causes and words that cause for
 * the user. The exception is classified first; the resulting value is then enough to build the
 * sentence, so the exception need not be kept.
 */
#include "Store/MeasurementFailure.h"

#include "Services/iTunesError.h"

#include <QCoreApplication>

namespace Velmora::Store {

MeasurementFailure measurementFailureOf(const std::exception &error)
{
    // The pointer form of the cast gives null for an exception of another type instead of
    // throwing.
    const auto *appStore = dynamic_cast<const Services::iTunesError *>(&error);
    if (!appStore)
        return MeasurementFailure::other;
    using Kind = Services::iTunesError::Kind;
    switch (appStore->kind) {
    case Kind::transport:
        return MeasurementFailure::unreachable;
    case Kind::decoding:
        return MeasurementFailure::unreadable;
    case Kind::badURL:
        return MeasurementFailure::refused;
    case Kind::http:
        // These two must be tested before the general split below, which would call them refused.
        // With that order 429 is limited, 503 is a server error and 404 is refused.
        if (appStore->status == 429 || appStore->status == 403)
            return MeasurementFailure::limited;
        return appStore->status >= 500 ? MeasurementFailure::serverError : MeasurementFailure::refused;
    }
    return MeasurementFailure::other;
}

QString measurementFailureReason(MeasurementFailure failure)
{
    switch (failure) {
    case MeasurementFailure::unreachable:
        // The English text is also the key for its translation, so rewording it here loses the
        // translated text until the translations follow.
        return QCoreApplication::translate("AppStore", "the App Store could not be reached.");
    case MeasurementFailure::limited:
        return QCoreApplication::translate("AppStore",
                                           "the App Store is turning requests away for now; try again in a few minutes.");
    case MeasurementFailure::serverError:
        return QCoreApplication::translate("AppStore", "the App Store answered with an error.");
    case MeasurementFailure::refused:
        return QCoreApplication::translate("AppStore", "the App Store refused the request.");
    case MeasurementFailure::unreadable:
        return QCoreApplication::translate("AppStore", "the App Store's answer could not be read.");
    case MeasurementFailure::other:
        break;
    }
    return QCoreApplication::translate("AppStore", "an unexpected error occurred.");
}

QString measurementFailureSentence(int count, MeasurementFailure failure)
{
    const QString head = count == 1 ? QCoreApplication::translate("AppStore", "1 keyword could not be measured")
                                    : QCoreApplication::translate("AppStore", "%1 keywords could not be measured")
                                          .arg(count);
    // The reasons start in lower case and bring their own full stop because they follow this
    // colon.
    return head + QStringLiteral(": ") + measurementFailureReason(failure);
}

} // namespace Velmora::Store
